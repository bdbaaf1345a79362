// Music and tones on the PC speaker, as BASIC's PLAY and SOUND make them: timer channel 2
// sounds each note through the speaker gate (ports 42h, 43h, 61h), and channel 0's interrupt,
// sped up to about 1000 a second while music plays, times the notes. In the foreground a call
// returns when its music has sounded; in the background the notes wait in a queue of 32 that
// the interrupt plays while the program goes on, and a full queue waits for room.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace host {

// Plays the music string. Blanks are skipped and small letters count as capitals:
//   A to G  a note, then "#" or "+" (sharp) or "-" (flat), then its length as a fraction 1/n
//           (1 to 64; none or 0: the current length), then dots, each making it 1.5 times as
//           long;
//   N n     note number n (0 to 84; 0 is a rest): octave (n - 1) / 12, semitone (n - 1) % 12;
//   O n     the octave (0 to 6, at first 4); ">" and "<" one up or down, staying within 0 to 6;
//   L n     the length of the notes, 1/n of a whole note (1 to 64, at first 4);
//   T n     the tempo, quarter notes a minute (32 to 255, at first 120);
//   P n     a rest of length 1/n (1 to 64), then dots;
//   MN, ML, MS  notes sound 7/8 of their length (at first), all of it, or 3/4;
//   MF, MB  foreground (at first) or background.
// A note of octave o and semitone s (C is 0) sounds 440 × 2^((12o + s - 33) / 12) Hz: O2 A is
// 440 Hz. A note of length 1/n lasts (4 / n) × (60 / tempo) seconds. The settings last from one
// call to the next. Any other character, a missing number where one is required, a number out of
// its range, a note outside N1 to N84 or one longer than SOUND's longest tone (dots) is the
// fatal "Illegal function call", reported at the caller; the music stops then.
void PlayMusic(std::string_view text, std::source_location where = std::source_location::current());

// A tone of hertz (37 to 32767) for ticks of 1/18.2 s (0 to 65535), in the foreground or the
// background as PLAY's mode is. A duration of 0 stops the tone now sounding and empties the
// queue. Other values are the fatal "Illegal function call".
void PlayTone(int32_t hertz, int32_t ticks,
              std::source_location where = std::source_location::current());

// A short beep, 800 Hz for 1/8 s, in the background whatever PLAY's mode (the terminal's bell);
// none when the queue is full.
void Beep();

// Silences the speaker, empties the queue, gives channel 0 back its 18.2 Hz and removes the
// interrupt routine: the state of a program that played nothing, PLAY's settings included.
void StopSound();

}  // namespace host
