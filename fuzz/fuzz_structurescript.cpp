// The structure-script reader on arbitrary scripts: splitting into statements, classifying them
// and reading table column lists. Its own errors (StructureScriptError) are expected answers.
#include "catalogue/structurescript.h"

#include <cstddef>
#include <cstdint>

using namespace kvarta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QVector<StructureStatement> statements = readStructureStatements(text.split(QLatin1Char('\n')));
        for (const StructureStatement &s : statements) {
            try {
                const StructureStatementInfo info = classifyStructureStatement(s);
                if (info.wtodo == QLatin1String("CREATE"))
                    for (const StructureTableItem &item : structureTableItems(s))
                        canonicalColumnType(item.definition);
                if (info.wtodo == QLatin1String("DOMAIN")) canonicalColumnType(info.domainDef);
            } catch (const StructureScriptError &) {
            }
        }
    } catch (const StructureScriptError &) {
    }
    structureWithoutLiterals(text);
    return 0;
}
