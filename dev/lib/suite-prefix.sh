# Sourced after wine-env.sh (and wine_env_start) by dev/demo and
# dev/tray-screenshot: installs out/x86_64 into C:\Program Files\VandrelNet of
# the prefix and starts the agent with the sample application.
#   suite_install <root>     installs the suite with out/Setup-x86_64.exe /S
#                            (servers, settings, Run values, job), then ends
#                            the agent Setup started
#   suite_run <program> ...  runs a program of the installed suite
#   suite_start_agent        starts the sample application and the agent and
#                            waits (bounded) for the agent's window
#   suite_screenshot <file> [crop]   the virtual desktop, optionally cropped
#                            (ImageMagick geometry, from the lower right)

SUITE_WIN='C:\Program Files\VandrelNet'

suite_run() { "$WINE64" "$SUITE_WIN\\$1" "${@:2}" >/dev/null 2>&1; }

suite_install() {
  local root=$1
  # The agent requires the antivirus application's class, which that
  # application's own setup registers; the sample application stands in.
  "$WINE64" reg add "HKCR\\CLSID\\{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}\\LocalServer32" /ve \
    /d "$SUITE_WIN\\VdSampleApp.exe" /f >/dev/null 2>&1
  timeout 300 "$WINE64" "$(winepath_of "$root/out/Setup-x86_64.exe")" /S >/dev/null 2>&1
  # Setup started the agent with its welcome wizard; the demo starts it again
  # on its own terms.
  suite_run VdStop.exe || true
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
