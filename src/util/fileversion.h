#pragma once
#include <QString>

namespace kvarta {

// The program's four-part version, "major.minor.patch.tweak", as set in the build.
QString programVersion();

// The four-part version ("major.minor.patch.tweak") of the running program's own file; an
// empty text for any other file, since only our own executable carries a version we know.
QString FileVersion(const QString &fileName);

} // namespace kvarta
