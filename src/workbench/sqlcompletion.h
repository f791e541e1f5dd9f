#pragma once
// What the command area offers for the word being typed: keywords, table and view names, and the
// columns of the tables the statement names (only theirs after "ALIAS." or "TABLE.").
#include <QString>
#include <QStringList>
#include <QVector>

#include "catalogue/completioncatalogue.h"

namespace kvarta {

// The keywords of Firebird and MySQL/MariaDB, upper case, sorted, without duplicates.
const QStringList &sqlKeywords();

struct TableReference {
    QString table;   // as written (a quoted name without its quotes)
    QString alias;   // empty when none
};

// The tables a statement names: after FROM (and the commas of its list), JOIN, UPDATE, INTO and
// DELETE FROM, each with the alias that follows it ("ORDERS O", "ORDERS AS O").
QVector<TableReference> tablesNamedIn(const QString &statement);

// The statement around offset in text: from just after the terminator before it to the next
// terminator (or the text's ends). Only the text within maxChars either side is read, so long
// scripts cost no more than short ones.
QString statementAround(const QString &text, int offset, int maxChars = 20000);

// Whether the end of text (the text before the cursor) is inside a comment or a literal, where
// nothing is offered.
bool endsInsideCommentOrLiteral(const QString &text);

// The candidates for prefix (case-insensitive start), in this order: the columns of the named
// tables, table and view names, keywords. With a qualifier (the word before ".") only the columns
// of the table it names, through an alias of the statement or directly. No duplicates.
QStringList completionCandidates(const CompletionCatalogue &catalogue, const QString &statement,
                                 const QString &qualifier, const QString &prefix);

} // namespace kvarta
