#pragma once
// Records shared by the main window's builders.
#include "workbench/statementbuilder.h"

namespace kvarta {

// One position of the statement and condition builders' field list: the builders' own record,
// so the window's wfieldarray goes to and from the builder state unchanged. "operator" is a C++
// keyword, so that member is spelled operator_.
using TFieldarray = BuilderField;

} // namespace kvarta
