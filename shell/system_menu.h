// The system menu behind the taskbar's button, and the shut-down sequence that its "Shut Down"
// picture starts. Only that picture acts; "Setup", "Install Program" and "Restart" are drawn
// and do nothing.
#pragma once

namespace shell {

// Draws the menu and runs its loop until Esc or the close box dismisses it; the desktop is to
// be painted next. Keeps the taskbar clock up to date while open. Does not return when
// "Shut Down" is chosen.
void SystemMenu();

// The "Please Wait..." screen with a progress bar of ten steps of about a second, each ended
// early by a key (which stays waiting), then the final screen and a wait for a key; ends the
// program in text mode with status 0.
[[noreturn]] void ShutDownScreen();

}  // namespace shell
