#include "util/scrambler.h"

#include <array>
#include <utility>

namespace kvarta {

namespace {

// 77 characters: digits, ASCII letters and fifteen punctuation characters. ";" separates the
// fields of the connections file and "{", "}", "~" mark other stored forms, so none of them
// may ever be produced by the scrambler.
const QString &plainAlphabet()
{
    static const QString p = QStringLiteral(
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz .-_@:/!#$%&*+=");
    return p;
}

// The exchanges that turn the plain alphabet into the cipher alphabet (1-based positions).
constexpr std::array<std::pair<int, int>, 105> kExchanges{{
    {18, 63}, {71, 4}, {46, 44}, {7, 39}, {3, 55}, {39, 43}, {69, 40},
    {24, 21}, {5, 70}, {65, 48}, {24, 56}, {14, 30}, {36, 3}, {18, 17},
    {13, 1}, {1, 32}, {16, 20}, {61, 16}, {36, 61}, {55, 71}, {17, 70},
    {16, 31}, {13, 17}, {29, 30}, {41, 13}, {46, 74}, {70, 42}, {27, 34},
    {47, 25}, {68, 45}, {71, 27}, {41, 65}, {77, 39}, {75, 43}, {53, 10},
    {50, 32}, {71, 59}, {36, 65}, {10, 52}, {2, 34}, {7, 33}, {6, 13},
    {28, 65}, {63, 21}, {76, 42}, {8, 36}, {6, 35}, {9, 71}, {44, 38},
    {59, 56}, {28, 68}, {22, 4}, {27, 32}, {56, 55}, {30, 14}, {72, 56},
    {12, 56}, {66, 60}, {37, 11}, {73, 12}, {58, 52}, {61, 19}, {29, 13},
    {39, 54}, {47, 71}, {48, 41}, {8, 15}, {44, 36}, {76, 74}, {59, 43},
    {8, 53}, {17, 10}, {60, 68}, {21, 19}, {7, 52}, {15, 44}, {76, 40},
    {67, 1}, {5, 10}, {52, 3}, {62, 20}, {25, 66}, {10, 72}, {77, 51},
    {46, 65}, {21, 23}, {16, 23}, {59, 27}, {17, 50}, {55, 12}, {38, 65},
    {65, 66}, {40, 76}, {16, 73}, {58, 56}, {68, 74}, {18, 16}, {64, 57},
    {49, 61}, {24, 24}, {39, 71}, {47, 21}, {13, 37}, {71, 60}, {57, 38},
}};

constexpr int kStartRotation = 7;
constexpr std::array<int, 11> kRotationCycle{{3, 5, 2, 7, 4, 1, 6, 8, 2, 5, 3}};

// Walks the text once. pencode: look up in the plain alphabet and emit from the cipher one;
// otherwise the other way round. The cipher alphabet rotates after every replaced character.
QString walk(const QString &ps, bool pencode)
{
    const QString plain = KodKever(QStringLiteral("1"));
    QString cipher = KodKever(QStringLiteral("2"));
    const int n = int(cipher.size());
    int rotation = kStartRotation;
    std::size_t cycle = 0;

    QString out = ps;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const int at = int((pencode ? plain : cipher).indexOf(c));
        if (at < 0)
            continue;
        out[i] = (pencode ? cipher : plain).at(at);
        const int r = rotation % n;
        cipher = cipher.right(r) + cipher.left(n - r);
        rotation = kRotationCycle[cycle];
        cycle = (cycle + 1) % kRotationCycle.size();
    }
    return out;
}

} // namespace

QString kodcserel(const QString &pk, int pp1, int pp2)
{
    if (pp1 < 1 || pp2 < 1 || pp1 > pk.size() || pp2 > pk.size())
        return pk;
    QString r = pk;
    const QChar c = r.at(pp1 - 1);
    r[pp1 - 1] = r.at(pp2 - 1);
    r[pp2 - 1] = c;
    return r;
}

QString KodKever(const QString &pmelyik)
{
    if (pmelyik == QLatin1String("1"))
        return plainAlphabet();
    static const QString cipher = [] {
        QString k = plainAlphabet();
        for (const auto &[p1, p2] : kExchanges)
            k = kodcserel(k, p1, p2);
        return k;
    }();
    return cipher;
}

QString Kodol(const QString &ps) { return walk(ps, true); }

QString DeKodol(const QString &ps) { return walk(ps, false); }

} // namespace kvarta
