# Sourced after wine-env.sh (and wine_env_start) by dev/demo and
# dev/tray-screenshot: installs out/x86_64 into C:\Program Files\VandrelNet of
# the prefix and starts the agent with the sample application.
#   suite_install <root>     copies the layout, adds what other suite parts
#                            would provide, registers the COM servers
#   suite_run <program> ...  runs a program of the installed suite
#   suite_start_agent        starts the sample application and the agent and
#                            waits (bounded) for the agent's window
#   suite_screenshot <file> [crop]   the virtual desktop, optionally cropped
#                            (ImageMagick geometry, from the lower right)

SUITE_WIN='C:\Program Files\VandrelNet'

suite_run() { "$WINE64" "$SUITE_WIN\\$1" "${@:2}" >/dev/null 2>&1; }

suite_install() {
  local root=$1 suite="$WINEPREFIX/drive_c/Program Files/VandrelNet" name clsid
  mkdir -p "$suite"
  cp -r "$root/out/x86_64/." "$suite/"
  # Required components that other parts of the suite provide: placeholders
  # where this build has none, so the agent's start-up check passes.
  for name in VdUpdate.exe VdDash.exe Vdaping.dll VduiLib.dll; do
    [ -e "$suite/$name" ] || echo placeholder >"$suite/$name"
  done
  echo placeholder >"$suite/placeholder-server.dll"
  for clsid in '{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}' '{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}'; do
    "$WINE64" reg query "HKCR\\CLSID\\$clsid\\InprocServer32" >/dev/null 2>&1 ||
      "$WINE64" reg add "HKCR\\CLSID\\$clsid\\InprocServer32" /ve /d "$SUITE_WIN\\placeholder-server.dll" /f \
        >/dev/null 2>&1
  done
  "$WINE64" regsvr32 /s "$SUITE_WIN\\VdAgntps.dll" >/dev/null 2>&1
  "$WINE64" regsvr32 /s "$SUITE_WIN\\VdOutps.dll" >/dev/null 2>&1
  suite_run vghtml.exe /RegServer || true
  suite_run vdupdmgr.exe /RegServer || true
  suite_run VdSampleApp.exe /RegServer || true
  suite_run VdAgent.exe /RegServer || true
}

suite_start_agent() {
  suite_run VdSampleApp.exe &
  suite_run VdAgent.exe /nosplash /nowow &
  local i
  # VdTrayPoke answers 1 until the agent's window exists.
  for i in $(seq 60); do suite_run VdTrayPoke.exe && break || sleep 0.5; done
  sleep 2  # the desktop's taskbar draws the icon after the agent adds it
}

suite_screenshot() {
  local shot=$1 crop=${2:-}
  mkdir -p "$(dirname "$shot")"
  if [ -z "$crop" ]; then
    /usr/bin/import -display "$DISPLAY" -window root "$shot"
  else
    /usr/bin/import -display "$DISPLAY" -window root "$shot.full.png"
    /usr/bin/convert "$shot.full.png" -gravity SouthEast -crop "$crop+0+0" +repage "$shot"
    rm -f "$shot.full.png"
  fi
}
