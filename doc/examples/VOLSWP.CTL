; VOLSWP.CTL for The Silver Platter BBS
;
; One line for each CD-ROM disk: GROUP<number> <probe path>@<description>
;   <number>      the group that the disk's file areas carry in FILES.RA
;   <probe path>  a file that only this disk holds, from the root of the drive
;   <description> what the screens, the marker files and cdin.asc/cdin.ans show
; A disk is the first line whose probe file opens on the drive. disks.vsw counts these lines:
; after moving or inserting one, run volswp once without /FAST.
GROUP10 SIMTEL\INDEX.TXT@SIMTEL MSDOS 1995
GROUP20 GAMES\GAMES.LST@GAMES GALORE VOL 3
GROUP30 HOBBES\README.1ST@HOBBES OS/2 ARCHIVE
;
; the CD drives, drive 1 first (leave DRIVEPATH2 out for a board with one drive)
DRIVEPATH1 E:
DRIVEPATH2 F:
;
; where the FDB*.HDR files are, when CONFIG.RA's file base does not lead there
HDRPATH C:\RA\FILES\HDR
