// The date and time of day as texts.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "MM-DD-YYYY".
std::string DateText();

// "HH:MM:SS"; from 50 hundredths on the seconds count one more, carrying into the minutes and
// hours (23:59:59.50 reads "00:00:00").
std::string TimeText();

// The BIOS's tick count: ticks of 1/18.2 s since the machine started.
uint32_t TickCount();

}  // namespace host
