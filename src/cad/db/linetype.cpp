#include "cad/db/object_types.h"

namespace cad::db {

void appendLinetypeTypes(std::vector<TypeRow>& rows) { (void)rows; }

}  // namespace cad::db
