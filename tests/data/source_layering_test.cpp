// The include structure of the sources: the four libraries stand in layers
// (core, data, services, presentation), a layer includes only its own and
// lower ones, and the folders under a layer (core/utils, services/kit,
// presentation/sales, ...) include each other without a cycle, so that they
// too can be read from the bottom up.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace vx::layering {
namespace {

// The order is the ranking: layerOf compares positions in this list, so a layer belongs after
// those it may include and before those that may include it.
const QStringList kLayers{QStringLiteral("core"), QStringLiteral("data"), QStringLiteral("services"),
                          QStringLiteral("presentation")};

// "services/kit" of "services/kit/service_kit.h"; empty for a path outside
// the layers' folders (a system header, src/main.cpp).
QString folderOf(const QString& path) {
    // The first two parts of the path make the folder, so a file nested deeper still counts to its
    // second level: "presentation/pos/x/y.h" gives "presentation/pos". At least three parts are
    // needed, so a file directly under a layer, such as "core/a.h", belongs to no folder and drops
    // out of the scan.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 3 || !kLayers.contains(parts[0])) return {};
    return parts[0] + QLatin1Char('/') + parts[1];
}

int layerOf(const QString& folder) { return int(kLayers.indexOf(folder.section(QLatin1Char('/'), 0, 0))); }

// One include of another folder: where it stands and what it names.
struct Include {
    QString from;  // "core/utils/formatters.h:3"
    QString header;
};

// The includes between folders, by including and included folder.
using FolderIncludes = std::map<std::pair<QString, QString>, std::vector<Include>>;

FolderIncludes folderIncludes(const QString& root) {
    // Spaces before and after the # are accepted and only the quoted form matches. An include
    // behind // is not counted, since nothing but white space may come before the #.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    // The map sorts by folder pair, so entries are reported in the same order whatever order the
    // directory iterator hands out the files.
    FolderIncludes found;
    const QDir base(root);
    QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // Paths are taken relative to the root so that they begin with the layer's name, as the
        // quoted headers do; folderOf can then treat both alike.
        const QString path = base.relativeFilePath(files.next());
        const QString folder = folderOf(path);
        if (folder.isEmpty()) continue;
        QFile file(base.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            found[{folder, QStringLiteral("unreadable")}].push_back({path, {}});
            continue;
        }
        // Empty lines are kept by the split, which makes i + 1 the true line number. A carriage
        // return left at a line's end does no harm, as the pattern ends at the closing quote.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = include.match(lines[i]);
            if (!match.hasMatch()) continue;
            const QString included = folderOf(match.captured(1));
            // Includes within one folder must stay out: folderCycles takes a folder that reaches
            // itself as the sign of a cycle.
            if (included.isEmpty() || included == folder) continue;
            found[{folder, included}].push_back({QStringLiteral("%1:%2").arg(path).arg(i + 1), match.captured(1)});
        }
    }
    return found;
}

QString described(const std::vector<Include>& includes) {
    QStringList lines;
    for (const Include& i : includes) lines << QStringLiteral("  %1 includes %2").arg(i.from, i.header);
    return lines.join(QLatin1Char('\n'));
}

// Every include of a higher layer's folder.
QStringList upwardIncludes(const FolderIncludes& includes) {
    QStringList found;
    for (const auto& [folders, where] : includes) {
        // Strictly higher, so two folders of the same layer pass here and are judged by
        // folderCycles alone. Each pair of folders adds one entry, however many includes it joins.
        if (layerOf(folders.second) > layerOf(folders.first)) found << described(where);
    }
    return found;
}

// The folders that include each other, directly or through others: one entry
// per group, its folders and the includes that join them.
QStringList folderCycles(const FolderIncludes& includes) {
    std::set<QString> folders;
    // Starts with the direct includes and is widened to everything reachable. The stop-over must
    // be the outer loop, so that each round builds on paths through the earlier stop-overs. With
    // utils to providers, providers to platform and platform to utils, the round via platform lets
    // providers reach utils, and the later rounds let all three reach themselves.
    std::map<QString, std::set<QString>> reaches;
    for (const auto& [pair, where] : includes) {
        folders.insert(pair.first);
        folders.insert(pair.second);
        reaches[pair.first].insert(pair.second);
    }
    // The transitive closure; there are a few dozen folders.
    for (const QString& via : folders)
        for (const QString& from : folders)
            if (reaches[from].count(via)) reaches[from].insert(reaches[via].begin(), reaches[via].end());

    QStringList found;
    std::set<QString> placed;
    for (const QString& folder : folders) {
        // Skips a folder already reported with its group, and one with no way back to itself.
        if (placed.count(folder) || !reaches[folder].count(folder)) continue;
        // Reaching must hold both ways: a folder that merely includes a member of the cycle, as
        // data/local does in the "three folders" case, stays out.
        std::set<QString> group;
        for (const QString& other : folders)
            if (reaches[folder].count(other) && reaches[other].count(folder)) group.insert(other);
        // Without this, a cycle of three folders would be reported three times, once from each
        // member.
        placed.insert(group.begin(), group.end());
        QStringList names(group.begin(), group.end());
        QString text = QStringLiteral("a cycle of %1:").arg(names.join(QStringLiteral(", ")));
        for (const auto& [pair, where] : includes)
            if (group.count(pair.first) && group.count(pair.second)) text += QLatin1Char('\n') + described(where);
        found << text;
    }
    return found;
}

// ASSERT_TRUE returns from the enclosing function, which therefore has to return void. The file is
// flushed and closed when it goes out of scope, before the scan reads it.
void write(const QDir& root, const QString& path, const QString& text) {
    ASSERT_TRUE(root.mkpath(QFileInfo(path).path()));
    QFile file(root.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

struct TreeCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // path, text
    // The number of groups, not of the folders or includes in them.
    int cycles;
    // The number of folder pairs that point upward.
    int upward;
};

TEST(SourceLayering, TheScanFindsCyclesAndUpwardIncludes) {
    // In the last case data/local (1) includes services/kit (2) and core/utils (0) includes
    // presentation/kit (3): two upward pairs, but no way back and so no cycle. The first case
    // holds what must be ignored: a system header, an include of the same folder and a file
    // outside the layers.
    const TreeCase cases[] = {
        {"layered",
         {{"core/utils/a.h", "#include <QString>\n"},
          {"core/providers/b.h", "#include \"core/utils/a.h\"\n#include \"core/providers/c.h\"\n"},
          {"services/kit/d.cpp", "#include \"core/providers/b.h\"\n#include \"data/local/tables/t_table.h\"\n"},
          {"main.cpp", "#include \"presentation/kit/e.h\"\n"}},
         0,
         0},
        {"two folders",
         {{"services/kit/a.h", "#include \"services/print/b.h\"\n"},
          {"services/print/b.cpp", "  #  include \"services/kit/a.h\"\n"}},
         1,
         0},
        {"three folders",
         {{"core/utils/a.h", "#include \"core/providers/b.h\"\n"},
          {"core/providers/b.h", "#include \"core/platform/c.h\"\n"},
          {"core/platform/c.cpp", "#include \"core/utils/a.h\"\n"},
          {"data/local/d.h", "#include \"core/utils/a.h\"\n"}},
         1,
         0},
        {"two separate cycles",
         {{"core/utils/a.h", "#include \"core/platform/b.h\"\n"},
          {"core/platform/b.h", "#include \"core/utils/a.h\"\n"},
          {"presentation/pos/c.h", "#include \"presentation/kit/d.h\"\n"},
          {"presentation/kit/d.h", "#include \"presentation/pos/c.h\"\n"}},
         2,
         0},
        {"a lower layer includes a higher one",
         {{"data/local/a.cpp", "#include \"services/kit/b.h\"\n"},
          {"core/utils/c.h", "#include \"presentation/kit/d.h\"\n"}},
         0,
         2},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, removed at the end of the round, keeps one case's files
        // out of the next one's scan.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const auto& [path, text] : c.files) write(QDir(dir.path()), QString::fromUtf8(path), QString::fromUtf8(text));
        const FolderIncludes includes = folderIncludes(dir.path());
        EXPECT_EQ(folderCycles(includes).size(), c.cycles) << folderCycles(includes).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(upwardIncludes(includes).size(), c.upward);
    }
}

TEST(SourceLayering, NoLayerIncludesAHigherOne) {
    // VX_SOURCE_DIR has to name the directory that directly holds the layers' folders, because
    // folderOf expects the layer as the first part of each relative path.
    const QStringList found = upwardIncludes(folderIncludes(QString::fromUtf8(VX_SOURCE_DIR)));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// A cycle across layers must contain an upward include and so fails the test above too; a cycle
// inside a single layer is found only here.
TEST(SourceLayering, NoFoldersIncludeEachOther) {
    const QStringList found = folderCycles(folderIncludes(QString::fromUtf8(VX_SOURCE_DIR)));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace vx::layering
