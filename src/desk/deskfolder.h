#pragma once

#include "nightstore.h"
#include "racefolder.h"

#include <functional>
#include <string>
#include <vector>

namespace stridemark {

// At a desk's start on a night kept elsewhere (the hall's server): the files
// of another night in the desk's folder moved aside whole (and told), the
// card and roster typed in it before the desk met the server taken as the
// night's when the server holds none yet, and none of the night's lists
// left in it. Nothing where the desk's folder is the night itself.
void takeDeskFolderIn(NightStore& night, RaceFolder& folder, std::vector<std::string>& told);

// The desk's own Init (its banner and data folder) read from the default
// folder as far as it goes; false when there is none.
bool readDeskInit(RaceFolder& folder);
// Init closed, then written again as the state says (data folder and default
// folder), on the channel given.
void writeDeskInit(RaceFolder& folder, int channel);
// A folder made where there was none; one there already is used as it is.
void makeFolder(const std::string& folder);
// What Initialize Files clears, kept first in a new folder NAME of the data
// folder (NAME: "Kept" and the time): the desk's Init with the night it was
// for, and what keep writes into it (the night as files). Made whole beside
// and renamed, so that on a full disk nothing is half kept; returns NAME.
std::string keepInNewFolder(RaceFolder& folder, const std::function<void(const std::string& into)>& keep);

} // namespace stridemark
