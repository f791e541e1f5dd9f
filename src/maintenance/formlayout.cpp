/*
 * Turns VEZERLO rows or bare table columns into a list of control descriptions, without making a
 * widget. Both builders walk their input once and keep a line counter that gives each control its
 * vertical place; the row-driven one also moves an x position rightwards past label, input and
 * extra texts. inputLength supplies the text limit and the width of an edit, which clampToBox then
 * cuts to the box. listFieldRules reads a finished layout back, so it runs after a builder. A row
 * that names an unknown column ends the whole layout with an exception, and no partial form is
 * returned.
 */
#include "maintenance/formlayout.h"

#include "util/altproc.h"
#include "util/errors.h"

namespace kvarta {

// Type names are compared exactly, so a spelling not listed here, such as "INT", falls through to
// 8. The -1 of MEMO is no usable length; it reaches no edit, because both builders give that type
// a memo control, which ignores the length.
int EditHossz(const QString &ptipus, int pdisplayWidth)
{
    if (ptipus == QLatin1String("VARCHAR")) return pdisplayWidth;
    if (ptipus == QLatin1String("INTEGER") || ptipus == QLatin1String("SMALLINT")) return 10;
    if (ptipus == QLatin1String("FLOAT") || ptipus == QLatin1String("DOUBLE PRECISION")) return 13;
    if (ptipus == QLatin1String("MEMO")) return -1;
    return 8;
}

// Splits at the first semicolon only: "A;B" gives A and B, ";B" gives B twice, "A" gives A twice.
// "A;" keeps an empty table, since only the module part has a fallback.
ModuleAndTable splitModul(const QString &pmodul)
{
    const int semi = pmodul.indexOf(u';');
    if (semi < 0) return {pmodul, pmodul};
    ModuleAndTable r{pmodul.left(semi), pmodul.mid(semi + 1)};
    if (r.module.isEmpty()) r.module = r.table;
    return r;
}

// The value kind decides first, and the type name only when the kind has no rule of its own. A
// decimal of precision 9 gets 11 characters; an unset precision of 0 counts as 1 and gives 3.
int inputLength(const FormField &pf)
{
    switch (pf.kind) {
    case ValueKind::Date: return 10;        // yyyy.mm.dd
    case ValueKind::Time: return 8;         // hh:nn:ss
    case ValueKind::Timestamp: return 19;   // yyyy.mm.dd hh:nn:ss
    case ValueKind::Decimal: return qMax(pf.precision, 1) + 2;
    default: return EditHossz(pf.typeName, pf.displayWidth);
    }
}

// The first control of that exact name wins, or null is returned. The pointer leads into the
// controls vector, so it is good only until that vector is changed or destroyed.
const ControlDesc *FormLayout::find(const QString &name) const
{
    for (const ControlDesc &c : controls)
        if (c.name == name) return &c;
    return nullptr;
}

namespace {

bool numericCatalogueType(const QString &t)
{
    return t == QLatin1String("DOUBLE PRECISION") || t == QLatin1String("FLOAT") || t == QLatin1String("INTEGER")
           || t == QLatin1String("SMALLINT");
}

// A text blob gets a memo whether the catalogue calls it MEMO or (as Firebird does) BLOB.
bool isMemoField(const FormField &f)
{
    return f.catalogueType == QLatin1String("MEMO") || f.typeName == QLatin1String("MEMO");
}

// Finds the column whatever its letter case. The result refers into the caller's vector and must
// not outlive it; the layout loop keeps its address while it handles one row.
const FormField &fieldOf(const QVector<FormField> &fields, const QString &name, const QString &source)
{
    for (const FormField &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) return f;
    throw ProgramError(QStringLiteral("%1: Field '%2' not found").arg(source, name));
}

// Cuts the width so that the right edge lies 21 pixels inside the box. With F 10, box 780 and left
// 166, a width of 790 becomes 593, ending at 759. Left must be final before the call. Only the
// width shrinks: maxLength stays, so longer text can still be typed.
void clampToBox(ControlDesc &c, const LayoutMetrics &pm)
{
    if (pm.fontPoints + c.left + c.width > pm.boxWidth - 21) c.width = pm.boxWidth - c.left - 21;
}

// What the BUTTON text decides about a button. Assigning a braced list replaces all members, so
// those left out return to the defaults here.
struct ButtonKind {
    QString caption;
    QString hint;
    bool bold = false;
    ButtonAction action = ButtonAction::None;
    bool visible = true;
};

} // namespace

FormLayout layoutControlTableForm(const ControlTable &pvezerlo, const QVector<FormField> &pfields,
                                  const QString &pkeys, const LayoutMetrics &pm, bool withGrid,
                                  const QString &psource)
{
    // Tells which optional columns this control table has; the reads of those columns below test
    // their flag first.
    const VezerloOptionalColumns opt = VezerloOptionalColumns::of(pvezerlo);
    const int F = pm.fontPoints;
    constexpr int H = 20;
    FormLayout out;
    for (const ControlRow &row : pvezerlo.rows) {
        // Blanks around a column name would make controls that no binding finds: the name is trimmed.
        const QString mezo = row.text(QStringLiteral("MEZO")).trimmed();
        const QString sorrend = row.text(QStringLiteral("SORREND"));
        const QString megnevezes = row.text(QStringLiteral("MEGNEVEZES"));
        const int W = pvezerlo.lengthOf(QStringLiteral("MEGNEVEZES"));

        // 1. Grid column.
        if (withGrid && !mezo.isEmpty() && (!opt.pwdchar || row.text(QStringLiteral("PWDCHAR")).isEmpty())) {
            // A column enters the grid if it has a grid title or is a key, so key values are there
            // even when untitled. pkeys must end in a comma, or its last key would not be found.
            // gridColumns and sormezo grow together, so the same index means the same column in
            // both.
            const QString oszlopnev = row.text(QStringLiteral("OSZLOPNEV"));
            if (!oszlopnev.trimmed().isEmpty() || pkeys.contains(mezo + u',')) {
                out.gridColumns << GridColumn{mezo, oszlopnev.isEmpty() ? megnevezes : oszlopnev};
                out.sormezo << mezo;
            }
        }
        // 2. Length.
        const FormField *field = mezo.isEmpty() ? nullptr : &fieldOf(pfields, mezo, psource);
        const int length = field ? inputLength(*field) : 0;
        // 3. Position.
        int L = 2;
        // The top is taken before the counter moves on: the third line starts at 42. Every row
        // uses a line, even one with neither label nor input.
        const int T = (H + 1) * out.lines;
        ++out.lines;
        const int valid = row.isNull(QStringLiteral("VALID")) ? 0 : row.integer(QStringLiteral("VALID"));
        const QString valtMezo = row.text(QStringLiteral("VALT_MEZO"));
        // 4. Label.
        if (!megnevezes.isEmpty()) {
            ControlDesc c;
            c.kind = ControlKind::Label;
            c.name = QStringLiteral("L_") + (mezo.isEmpty() ? sorrend : mezo);
            c.left = 2;
            c.top = T + 3;
            c.height = H;
            c.width = W * (F - 2);
            c.caption = QStringLiteral(" ") + Fordit(megnevezes, true);
            c.background = Background::InfoBk;
            if (valid == 6) c.hint = valtMezo;
            out.controls << c;
        }
        // 5. Room of the label; the button sits in the gap before the field.
        L += W * 6 + 6;
        const int B = L - 2;
        const QString button = row.text(QStringLiteral("BUTTON"));
        const QString buttonKind = button.trimmed();
        const QString irhatja = opt.irhatjaJog ? row.text(QStringLiteral("IRHATJA_JOG")) : QString();
        // 6. Input field.
        if (field) {
            ControlDesc c;
            // The control's name keeps the spelling of MEZO while field takes the query's own, and
            // the two may differ in letter case.
            c.name = QStringLiteral("E_") + mezo;
            c.field = field->name;
            c.top = T;
            if (!isMemoField(*field)) {
                const QString editmask = row.text(QStringLiteral("EDITMASK"));
                c.kind = ControlKind::Edit;
                c.height = H;
                if (opt.ecolor && !row.text(QStringLiteral("ECOLOR")).isEmpty())
                    c.textColor = Kolor(row.text(QStringLiteral("ECOLOR")));
                if (!editmask.isEmpty()) c.hint = editmask;
                c.enabled = irhatja.isEmpty() ? true : Jogosult(irhatja);
                // Any button kind except PIX closes the edit to typing, whatever the right allows.
                if (c.enabled && !(buttonKind.isEmpty() || buttonKind == QLatin1String("PIX"))) c.enabled = false;
                if (opt.charcase) {
                    const QString cc = row.text(QStringLiteral("CHARCASE")).trimmed().toUpper();
                    if (cc == QLatin1String("K") || cc == QLatin1String("L")) c.letterCase = LetterCase::Lower;
                    else if (cc == QLatin1String("N") || cc == QLatin1String("U")) c.letterCase = LetterCase::Upper;
                }
                if (opt.pwdchar && !row.text(QStringLiteral("PWDCHAR")).isEmpty())
                    c.passwordChar = row.text(QStringLiteral("PWDCHAR")).left(1);
                c.mandatory = field->notNull
                              || (opt.notnull && LocaleUpper(row.text(QStringLiteral("NOTNULL"))) == QLatin1String("I"));
                c.background = c.mandatory ? Background::Yellow : Background::Window;
                // Must follow the two assignments above, as it takes back the mandatory mark and
                // the yellow background.
                if (field->computed) markComputed(c);
                c.maxLength = length;
                c.width = F + (F + 3) * length;
                // A hidden input is still created, so its column keeps a control. It moves to the
                // corner, and L then continues from there instead of from the label.
                if (editmask == QLatin1String("<rejt>")) {
                    c.left = 0;
                    c.top = 0;
                    c.visible = false;
                    c.tabStop = false;
                } else {
                    c.left = L + 38;
                }
                if (numericCatalogueType(field->catalogueType)) {
                    c.rightAligned = true;
                    c.width = F * length;
                }
                clampToBox(c, pm);
                // L moves to F pixels right of the input. An INTEGER at 166 with F 10 is 100 wide,
                // so L becomes 276, and 284 once a row without a button adds its 8.
                L = F + c.left + c.width;
                if (valid != 0) {
                    c.tag = valid;
                    c.validates = true;
                }
            } else {
                c.kind = ControlKind::Memo;
                c.height = 60;
                c.left = L + 38;
                c.width = pm.boxWidth - c.left - 30;
                c.verticalScrollBar = true;
                // A memo takes three lines in all: 63 pixels for its height of 60, so the next row
                // starts below it.
                out.lines += 2;
                L = F + L + c.width + 24;
                c.enabled = opt.irhatjaJog ? Jogosult(irhatja) : true;
                c.tracksChanges = true;
                c.background = Background::Window;
            }
            out.controls << c;
        } else {
            // Without an input the button's gap is still skipped, so extra texts do not cover the
            // button.
            L += 38;
        }
        // 7. Button.
        if (!buttonKind.isEmpty()) {
            // The button is appended after its input though it stands to the left of it, so it
            // also follows the input in tab order.
            ControlDesc c;
            c.kind = ControlKind::Button;
            c.name = QStringLiteral("B_") + (mezo.isEmpty() ? sorrend : mezo);
            c.left = B;
            c.top = T + 3;
            c.width = 38;
            c.height = 18;
            c.showHint = true;
            c.enabled = irhatja.isEmpty() ? true : Jogosult(irhatja);
            // For a row without a column, the button text and SORREND together identify the
            // button. The VALT kind and FUNKCIO 4 replace this value below.
            c.parameter1 = mezo.isEmpty() ? button + u'_' + sorrend : mezo;
            c.parameter2 = row.text(QStringLiteral("SZOT_"));
            c.parameter3 = row.isNull(QStringLiteral("KEYNUM")) ? 0 : row.integer(QStringLiteral("KEYNUM"));
            c.parameter4 = row.text(QStringLiteral("SZOTMEZO"));
            c.parameter5 = row.text(QStringLiteral("SZOTWHERE"));
            c.parameter6 = opt.pvezerlo ? row.text(QStringLiteral("PVEZERLO")) : QString();
            c.parameter7 = row.text(QStringLiteral("PLUSFIELD1"));
            ButtonKind k;
            if (buttonKind == QLatin1String("SZOT")) {
                k = {QStringLiteral("?"), QStringLiteral("Választás szótárból"), true, ButtonAction::Szot};
            } else if (buttonKind == QLatin1String("VALT")) {
                k = {QStringLiteral("+"), QStringLiteral("További információk"), true, ButtonAction::Valt};
                c.parameter1 = valtMezo;
                c.parameter2 = row.text(QStringLiteral("VALT_"));
            } else if (buttonKind == QLatin1String("PIX")) {
                k = {QStringLiteral("Kép"), QStringLiteral("Kép megjelenítése")};
            } else if (buttonKind == QLatin1String("TEXT")) {
                k = {QStringLiteral("Text"), QStringLiteral("Szövegfájl szerkesztése"), false, ButtonAction::TextEdit};
            } else if (buttonKind == QLatin1String("DATE")) {
                k = {QStringLiteral("Nap"), QString(), false, ButtonAction::GetDatum};
            } else if (buttonKind == QLatin1String("KPN") || buttonKind == QLatin1String("UGYF")) {
                k = {QStringLiteral("Név") + u'?', QString()};
            } else if (buttonKind == QLatin1String("FORM")) {
                k = {QStringLiteral("+"), QStringLiteral("További információk"), false, ButtonAction::FormHiv};
            } else {
                // Other button texts depend on FUNKCIO, where null counts as 0. With 0 the text
                // itself is the list of permitted values and serves as caption and hint. A value
                // other than 0, 2 or 4 leaves a visible button without caption or action.
                const int funkcio = row.isNull(QStringLiteral("FUNKCIO")) ? 0 : row.integer(QStringLiteral("FUNKCIO"));
                if (funkcio == 0) {
                    k = {button, QStringLiteral("Megadható értékek:") + u' ' + button, false, ButtonAction::BetuValt};
                } else if (funkcio == 2) {
                    k = {QStringLiteral("Memo"), QString()};
                    // Has to come after the assignment above, which sets visible back to true.
                    k.visible = false;
                } else if (funkcio == 4) {
                    k = {QStringLiteral("Név") + u'?', QString()};
                    c.parameter1 = mezo;
                }
            }
            c.caption = Fordit(k.caption, true);
            c.hint = k.hint.isEmpty() ? QString() : Fordit(k.hint, true);
            c.bold = k.bold;
            c.action = k.action;
            c.visible = k.visible;
            out.controls << c;
        } else if (!mezo.isEmpty()) {
            L += 8;
        }
        // 8. Extra-information texts.
        static const char *const plus[] = {"PLUSFIELD1", "PLUSFIELD2", "PLUSFIELD3"};
        static const char *const order[] = {"PLUSFIELD1H", "PLUSFIELD2H", "PLUSFIELD1H"};
        const QString valt = row.text(QStringLiteral("VALT_"));
        for (int i = 0; i < 3; ++i) {
            const QString expr = row.text(QLatin1String(plus[i]));
            // An empty text takes no room: if only the second is filled, it stands where the first
            // would, yet its name still begins with PF2_.
            if (expr.isEmpty()) continue;
            ControlDesc c;
            c.kind = ControlKind::ExtraText;
            const QString prefix = QStringLiteral("PF%1_").arg(i + 1);
            // VALT_ names only the first text of a row without a column; the others fall back to
            // SORREND.
            if (!mezo.isEmpty()) c.name = prefix + mezo;
            else if (i == 0 && !valt.isEmpty()) c.name = prefix + valt;
            else c.name = prefix + sorrend;
            c.autoSize = true;
            c.left = L;
            c.top = T + 3;
            c.height = 16;
            c.width = pm.emptyTextWidth;
            c.bold = true;
            c.highlightText = true;
            // The hint carries the PLUSFIELD text itself, while the control has no caption yet and
            // showHint stays off.
            c.hint = expr;
            c.tag = row.isNull(QLatin1String(order[i])) ? 0 : row.integer(QLatin1String(order[i]));
            out.controls << c;
            if (i < 2) L += F * (pm.emptyTextWidth + 2);
        }
    }
    return out;
}

// Hiding goes before masking, so a hidden input with a password character is only listed as
// hidden. Labels, buttons and extra texts carry no column and are passed over.
ListFieldRules listFieldRules(const FormLayout &playout)
{
    ListFieldRules r;
    for (const ControlDesc &c : playout.controls) {
        if ((c.kind != ControlKind::Edit && c.kind != ControlKind::Memo) || c.field.isEmpty()) continue;
        if (!c.visible) r.hidden << c.field;
        else if (!c.passwordChar.isEmpty()) r.mask(c.field, c.passwordChar.at(0));
    }
    return r;
}

// Call it once mandatory and background are set, or later assignments would undo it. The enabled
// flag is left alone; computed is what marks the input as read-only.
void markComputed(ControlDesc &pc)
{
    pc.computed = true;
    pc.mandatory = false;
    pc.background = Background::ReadOnly;
}

// Lines are 22 pixels apart here and labels stay unnamed. With F 10 a label is 320 wide, L is 332
// and the input starts at 370; a VARCHAR of 20 is then 216 wide.
FormLayout layoutColumnForm(const QVector<FormField> &pfields, const LayoutMetrics &pm, bool withGrid)
{
    const int F = pm.fontPoints;
    FormLayout out;
    for (const FormField &f : pfields) {
        const int n = out.lines;
        if (withGrid) {
            out.gridColumns << GridColumn{f.name, f.name};
            out.sormezo << f.name;
        }
        const int length = inputLength(f);
        ControlDesc label;
        label.kind = ControlKind::Label;
        label.left = 2;
        label.top = 22 * n + 4;
        label.height = 16;
        label.width = F * 40 - 80;
        label.caption = QStringLiteral(" ") + f.name;
        label.background = Background::InfoBk;
        label.bold = true;
        out.controls << label;
        const int L = 2 + F + label.width;

        ControlDesc c;
        c.name = QStringLiteral("E_") + f.name;
        c.field = f.name;
        c.top = 22 * n + 1;
        c.left = L + 38;
        if (f.typeName != QLatin1String("MEMO")) {
            c.kind = ControlKind::Edit;
            c.height = 20;
            c.maxLength = length;
            c.width = F * (length + 1) + 6;
            if (numericCatalogueType(f.catalogueType)) {
                c.rightAligned = true;
                c.width = F * length;
            }
            clampToBox(c, pm);
            c.mandatory = f.notNull;
            c.background = f.notNull ? Background::Yellow : Background::Window;
        } else {
            c.kind = ControlKind::Memo;
            c.height = 60;
            c.width = pm.boxWidth - c.left - 40;
            c.verticalScrollBar = c.horizontalScrollBar = true;
            c.background = Background::Window;
            // Together with the increment at the end of the loop this makes three lines, 66 pixels
            // for a memo of 60.
            out.lines += 2;
        }
        // Runs for edits and memos alike, after both branches have set their background.
        if (f.computed) markComputed(c);
        out.controls << c;
        ++out.lines;
    }
    return out;
}

} // namespace kvarta
