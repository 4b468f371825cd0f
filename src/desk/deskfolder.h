#pragma once

#include "nightstore.h"
#include "racefolder.h"

#include <string>
#include <vector>

namespace stridemark {

// At a desk's start on a night kept elsewhere (the hall's server): the files
// of another night in the desk's folder moved aside whole (and told), the
// card and roster typed in it before the desk met the server taken as the
// night's when the server holds none yet, and none of the night's lists
// left in it. Nothing where the desk's folder is the night itself.
void takeDeskFolderIn(NightStore& night, RaceFolder& folder, std::vector<std::string>& told);

} // namespace stridemark
