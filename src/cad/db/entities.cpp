#include "cad/db/object_types.h"

namespace cad::db {

void appendEntityTypes(std::vector<TypeRow>& rows) { (void)rows; }

}  // namespace cad::db
