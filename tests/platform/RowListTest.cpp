#include "RowList.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "PathText.h"

namespace kv {
namespace {

// Texts of every kind the store keeps: ASCII, Latin-1, wider than Latin-1, a byte that is no
// UTF-8 (its escape is a lone surrogate), empty, and long enough for a length of two bytes;
// a wide text after an odd-sized one checks its padding.
QStringList MixedRows() {
    return {QStringLiteral("libc.so.6\t/usr/lib/\t 0012"),
            QStringLiteral("caf\u00e9.dll"),
            QStringLiteral("\u65e5\u672c.so"),
            TextFromBytes("/caf\xe9/x.so"),
            QString(),
            QString(300, u'n'),
            QStringLiteral("odd"),
            QStringLiteral("\u03b1\u03b2"),
            QString(200, u'\u4e2d')};
}

TEST(RowListTest, EveryTextComesBackAsItWasInEveryWayOfReadingIt) {
    const QStringList texts = MixedRows();
    const RowList rows = texts;
    ASSERT_EQ(rows.size(), texts.size());
    EXPECT_EQ(rows.ToStringList(), texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(rows[i], texts[i]) << i;
        EXPECT_EQ(rows.Length(i), texts[i].size()) << i;
        EXPECT_EQ(rows.Visit(i, [](auto text) { return text.toString(); }), texts[i]) << i;
    }
    // Into one buffer, each row after a longer or wider one.
    QString buffer;
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        rows.ReadInto(i, buffer);
        EXPECT_EQ(buffer, texts[i]) << i;
    }
    QStringList iterated;
    for (const QString& row : rows) iterated << row;
    EXPECT_EQ(iterated, texts);
    EXPECT_TRUE(rows == texts);
    EXPECT_FALSE(rows == QStringList(texts.mid(1)));
}

TEST(RowListTest, ARunOfEqualRowsStoresItsTextOnce) {
    const QString text(100, u'x');
    RowList same, different;
    for (int i = 0; i < 10000; ++i) {
        same.append(text);
        different.append(text + QString::number(i));
    }
    EXPECT_EQ(same[9999], text);
    EXPECT_LT(same.HeldBytes(), 10000 * 100 / 10);
    EXPECT_GT(different.HeldBytes(), 10000 * 100);
    // Only neighbours share: the same text after another is stored again, and reads right.
    RowList apart{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_TRUE(apart == QStringList({"a", "b", "a"}));
}

TEST(RowListTest, ListsMadeOfAnothersRowsShareItsTextAndNeverSeeItsChanges) {
    RowList base = MixedRows();
    RowList every = base;
    EXPECT_TRUE(every.IsSharedWith(base));
    RowList some;
    for (qsizetype i = 0; i < base.size(); i += 2) some.AppendRowOf(base, i);
    const qsizetype sharedBytes = some.HeldBytes();
    base.Set(0, QStringLiteral("changed"));
    base.append(QStringLiteral("more"));
    base.removeFirst();
    EXPECT_FALSE(every.IsSharedWith(base));
    EXPECT_EQ(every.ToStringList(), MixedRows());
    EXPECT_EQ(some[0], MixedRows()[0]);
    EXPECT_EQ(some.back(), MixedRows().back());
    EXPECT_EQ(some.HeldBytes(), sharedBytes);
    EXPECT_EQ(base.back(), QStringLiteral("more"));

    // Rows of another store are copied in.
    RowList mixed{QStringLiteral("first")};
    mixed.AppendRowOf(every, 2);
    mixed.append(RowList{QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_TRUE(mixed == QStringList({"first", MixedRows()[2], "x", "y"}));
}

// A filter's rows: taken in order by a predicate, never more than the count given, sharing the
// text of the list they come from without seeing its later changes.
TEST(RowListTest, RowsOfAnotherTakenByAPredicateWithinTheCountGiven) {
    RowList base(MixedRows());
    const auto even = [](qsizetype i) { return i % 2 == 0; };
    const qsizetype evens = (base.size() + 1) / 2;
    QStringList wanted;
    for (qsizetype i = 0; i < base.size(); i += 2) wanted << MixedRows()[i];

    const RowList picked = RowList::RowsOf(base, evens, even);
    EXPECT_TRUE(picked == wanted);
    base.Set(0, QStringLiteral("changed"));
    EXPECT_TRUE(picked == wanted);

    struct Case {
        qsizetype count;
        qsizetype rows;
    };
    for (const Case c : {Case{evens + 5, evens}, Case{2, 2}, Case{0, 0}, Case{-1, 0}}) {
        const RowList rows = RowList::RowsOf(base, c.count, even);
        EXPECT_EQ(rows.size(), c.rows) << c.count;
        if (c.rows > 0) {
            EXPECT_EQ(rows.back(), wanted[c.rows - 1]) << c.count;
        }
    }
    const RowList none = RowList::RowsOf(base, 3, [](qsizetype) { return false; });
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.HeldBytes(), 0);
}

TEST(RowListTest, RowsAreChangedRemovedAndOrderedByOffset) {
    RowList rows{QStringLiteral("a.dll"), QStringLiteral("b.exe"), QStringLiteral("c.dll")};
    rows.removeIf([](const QString& row) { return row.endsWith(QStringLiteral(".exe")); });
    EXPECT_TRUE(rows == QStringList({"a.dll", "c.dll"}));
    rows.Set(1, QStringLiteral("\u00e9.dll"));
    rows.removeLast();
    rows << QStringLiteral("z");
    EXPECT_TRUE(rows == QStringList({"a.dll", "z"}));

    RowList ordered;
    const uint32_t late = ordered.Store(QStringLiteral("late"));
    const uint32_t early = ordered.Store(QStringLiteral("\u65e9"));
    EXPECT_EQ(ordered.TextAt(late), QStringLiteral("late"));
    ordered.AppendStored(early);
    ordered.AppendStored(late);
    EXPECT_TRUE(ordered == QStringList({"\u65e9", "late"}));
    ordered.clear();
    EXPECT_TRUE(ordered.isEmpty());
}

}  // namespace
}  // namespace kv
