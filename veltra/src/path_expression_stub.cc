// Stand-in until path expressions land: a part with "|" or "$" names no
// child. The path expression area replaces this file.
#include "errors.h"
#include "path_walker.h"

namespace database {

void MatchExpressionPart(PathWalker& walker) { walker.SetError(kErrNotFound); }

}  // namespace database
