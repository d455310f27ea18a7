// Every literal key handed to traduire() in the sources has a text in each language table.
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString racine = QStringLiteral(QUORBELIN_SOURCE_DIR);

// Tells a plural text from a nested group of keys: {"one": "...", "other": "..."} is one text, but
// a single foreign key or non-string value makes the object a group.
bool estPluriel(const QJsonObject& objet)
{
    static const QSet<QString> formes = {"zero", "one", "two", "few", "many", "other"};
    // The loop below would accept an empty object, which holds no text at all.
    if (objet.isEmpty())
        return false;
    for (auto it = objet.begin(); it != objet.end(); ++it) {
        if (!formes.contains(it.key()) || !it.value().isString())
            return false;
    }
    return true;
}

// Collects dotted keys into cles: {"a": {"b": "x", "c": {"one": "y", "other": "z"}}} gives "a.b"
// and "a.c". A plural counts as one key, without its forms, and values that are neither strings
// nor objects add nothing.
void aplatir(const QJsonObject& objet, const QString& prefixe, QSet<QString>& cles)
{
    for (auto it = objet.begin(); it != objet.end(); ++it) {
        const QString cle = prefixe.isEmpty() ? it.key() : prefixe + '.' + it.key();
        if (it.value().isString() || (it.value().isObject() && estPluriel(it.value().toObject())))
            cles.insert(cle);
        else if (it.value().isObject())
            aplatir(it.value().toObject(), cle, cles);
    }
}

// EXPECT is used because ASSERT cannot return from a function with a result. After a failed read
// the set is empty, so every used key is then reported missing for that language too.
QSet<QString> clesDeLaTable(const QString& langue)
{
    QFile fichier(racine + "/assets/traductions/" + langue + ".json");
    EXPECT_TRUE(fichier.open(QIODevice::ReadOnly)) << fichier.fileName().toStdString();
    QJsonParseError erreur;
    const QJsonDocument document = QJsonDocument::fromJson(fichier.readAll(), &erreur);
    EXPECT_TRUE(document.isObject()) << langue.toStdString() << ": " << erreur.errorString().toStdString();
    QSet<QString> cles;
    aplatir(document.object(), QString(), cles);
    return cles;
}

TEST(ClesDeTraduction, ToutesLesClesUtiliseesExistentDansChaqueLangue)
{
    // Captures the literal that opens the first argument, bare or inside one of the listed string
    // wrappers, even on the following line. A key held in a variable is not matched, nor is a
    // literal containing a backslash.
    static const QRegularExpression appel(QStringLiteral(
        R"re(\btraduire\(\s*(?:QStringLiteral\(|QLatin1String\(|QString\(|QLatin1StringView\()?\s*u?"([^"\\]+)")re"));
    QMap<QString, QStringList> utilisations; // key -> files
    QDirIterator fichiers(racine + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (fichiers.hasNext()) {
        const QString chemin = fichiers.next();
        QFile fichier(chemin);
        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly)) << chemin.toStdString();
        const QString contenu = QString::fromUtf8(fichier.readAll());
        // Adds the path relative to the source root once per call, so a file using a key twice is
        // listed twice.
        for (auto it = appel.globalMatch(contenu); it.hasNext();)
            utilisations[it.next().captured(1)].append(chemin.mid(racine.size() + 1));
    }
    // With no key found, the comparison below would pass without having checked anything.
    ASSERT_FALSE(utilisations.isEmpty());

    // Gathered across all languages, so that one run reports every gap with the files using the
    // key.
    QStringList manquantes;
    for (const QString langue : {"fr", "en", "es"}) {
        const QSet<QString> cles = clesDeLaTable(langue);
        for (auto it = utilisations.begin(); it != utilisations.end(); ++it) {
            if (!cles.contains(it.key()))
                manquantes.append(QStringLiteral("%1 [%2] (%3)").arg(it.key(), langue, it.value().join(", ")));
        }
    }
    EXPECT_TRUE(manquantes.isEmpty()) << "Clés sans texte:\n" << manquantes.join('\n').toStdString();
}

} // namespace
