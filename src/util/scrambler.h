#pragma once
// The reversible scrambler of the saved-connections file. It hides server names, user names
// and passwords from a casual look; it is not encryption (see SecretBox for that).
#include <QString>

namespace kvarta {

// Scrambles a text: characters of the plain alphabet are replaced through a rotating cipher
// alphabet, every other character is kept; the length never changes.
QString Kodol(const QString &ps);
// Reverses Kodol.
QString DeKodol(const QString &ps);
// "1": the plain alphabet; anything else: the cipher alphabet.
QString KodKever(const QString &pmelyik);
// pk with the characters at the 1-based positions pp1 and pp2 exchanged when both lie within
// the text; pk unchanged otherwise.
QString kodcserel(const QString &pk, int pp1, int pp2);

} // namespace kvarta
