// How many cells of the terminal a character takes: East Asian wide and fullwidth characters
// two, combining marks and other characters of no width none (they belong to the character
// before them), every other character one.
#pragma once

namespace host {

int CharacterWidth(char32_t character);

}  // namespace host
