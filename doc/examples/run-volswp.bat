@echo off
rem Brings the board's CD-ROM areas up to date with the disks in the drives, then starts the
rem board under DOSBox. Set the paths below to your own; the board's drives are those that
rem dosbox.conf mounts, so volswp and DOSBox see the same drives.
setlocal
set VOLSWP_DOSBOX_CONF=C:\BBS\dosbox.conf
set RA=C:\RA
set VOLSWP=C:\VOLSWP
rem Where volswp.exe and DOSBox are installed.
set VOLSWP_EXE=%~dp0volswp.exe
set DOSBOX_EXE=C:\Program Files (x86)\DOSBox-0.74-3\DOSBox.exe

"%VOLSWP_EXE%" /FAST
rem 2: stopped after changing the board (the next run repairs it); the board is not started.
if errorlevel 2 goto stopped
rem 1: stopped before changing anything; the board runs on the areas as they were.
"%DOSBOX_EXE%" -conf "%VOLSWP_DOSBOX_CONF%"
goto :eof

:stopped
echo volswp stopped with the board half changed: run it again before starting the board.
pause
