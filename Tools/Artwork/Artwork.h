// The artwork the system ships, drawn by our own code. Each writer puts its files under the
// output folder and returns false when a file cannot be written.
#pragma once

#include <string>

namespace art {

// cards/card<N>.bmp for every bitmap resource N of the card library.
bool WriteCards(const std::string& out);
// commres/: the lobby's archive pictures and sounds.
bool WriteLobbyPictures(const std::string& out);
// commres/item_*.bmp: the item bag's pictures, 32 x 32 (part of the lobby pictures).
bool WriteItemPictures(const std::string& out);
bool WriteSounds(const std::string& out);
// cloths/<n>/: the clothing sets 0, 1 and 12.
bool WriteClothingSets(const std::string& out);
// tables/: the table libraries' pictures and resource scripts (table.rc, table2.rc).
bool WriteTableLibraries(const std::string& out);
// ui/: the lobby program's own resources (the tool bar strips, the Start button, the hand
// cursor, the user card picture, the icon).
bool WriteLobbyProgramPictures(const std::string& out);

}  // namespace art
