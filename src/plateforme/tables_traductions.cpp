/*
 * Turns nested JSON into one flat table per language and answers look-ups from it. Loading
 * flattens the objects into dotted keys, each holding either a text or a map of plural forms. A
 * look-up tries the requested language, then the fallback one, picks a form if the entry is
 * plural, and fills in the named parameters last, so plural texts can hold placeholders too.
 */
#include "plateforme/tables_traductions.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The facility's own warnings are for developers only.
void avertir(const QString& texte)
{
#ifdef QUORBELIN_DEVELOPPEMENT
    qWarning().noquote() << QStringLiteral("[traductions] ") + texte;
#else
    Q_UNUSED(texte);
#endif
}

// An object is plural only if it is not empty and each member is a string under one of these
// names. One other key, or one nested value, makes it an ordinary group, so a group of texts must
// not use these names alone.
bool estObjetPluriel(const QJsonObject& objet)
{
    static const QStringList formes = {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
                                       QStringLiteral("few"), QStringLiteral("many"), QStringLiteral("other")};
    if (objet.isEmpty())
        return false;
    for (auto it = objet.begin(); it != objet.end(); ++it) {
        if (!formes.contains(it.key()) || !it.value().isString())
            return false;
    }
    return true;
}

// Walks the tree depth first, with the path so far in `prefixe`: {"a": {"b": "x"}} gives "a.b" ->
// "x". Numbers, booleans, arrays and nulls are skipped with a warning, and an empty object adds
// nothing.
void aplatir(const QJsonObject& objet, const QString& prefixe, QHash<QString, QVariant>& table)
{
    for (auto it = objet.begin(); it != objet.end(); ++it) {
        const QString cle = prefixe.isEmpty() ? it.key() : prefixe + u'.' + it.key();
        if (it.value().isString())
            table.insert(cle, it.value().toString());
        else if (it.value().isObject() && estObjetPluriel(it.value().toObject()))
            table.insert(cle, it.value().toObject().toVariantMap());
        else if (it.value().isObject())
            aplatir(it.value().toObject(), cle, table);
        else
            avertir(QStringLiteral("valeur ignorée pour la clé %1").arg(cle));
    }
}

// A missing or non-numeric "count" leaves "other"; 0 asks for "zero", 1 for "one", and 5 for
// "other". If the table has neither the form asked for nor "other", the text is empty.
QString choisirPluriel(const QVariantMap& formes, const ParametresTraduction& parametres)
{
    bool nombreValide = false;
    const qlonglong nombre = parametres.value(QStringLiteral("count")).toLongLong(&nombreValide);
    QString forme = QStringLiteral("other");
    if (nombreValide && nombre == 0)
        forme = QStringLiteral("zero");
    else if (nombreValide && nombre == 1)
        forme = QStringLiteral("one");
    return formes.value(forme, formes.value(QStringLiteral("other"))).toString();
}

// Replaces every "{nom}" whose name is a parameter, in one pass, so a value that itself
// holds braces is never substituted again.
QString substituer(const QString& texte, const ParametresTraduction& parametres)
{
    if (parametres.isEmpty())
        return texte;
    QString resultat;
    resultat.reserve(texte.size());
    qsizetype i = 0;
    while (i < texte.size()) {
        const qsizetype ouvrante = texte.indexOf(u'{', i);
        if (ouvrante < 0)
            break;
        const qsizetype fermante = texte.indexOf(u'}', ouvrante + 1);
        if (fermante < 0)
            break;
        resultat += QStringView(texte).mid(i, ouvrante - i);
        const auto parametre = parametres.constFind(texte.mid(ouvrante + 1, fermante - ouvrante - 1));
        if (parametre != parametres.constEnd()) {
            resultat += parametre->toString();
            i = fermante + 1;
        } else {
            // Only the brace is copied and the scan resumes just after it, so a placeholder
            // further in is still found: with nom = "x", "{a {nom}}" first tries the name "a
            // {nom", then "nom", and gives "{a x}".
            resultat += u'{';
            i = ouvrante + 1;
        }
    }
    resultat += QStringView(texte).mid(i);
    return resultat;
}

} // namespace

bool TablesTraductions::charger(const QString& langue, const QByteArray& json, QString* erreur)
{
    QJsonParseError analyse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &analyse);
    if (!document.isObject()) {
        // Valid JSON that is not an object, such as an array, leaves no parse error, hence a
        // reason of its own.
        const QString raison = analyse.error == QJsonParseError::NoError ? QStringLiteral("objet JSON attendu")
                                                                         : analyse.errorString();
        avertir(QStringLiteral("table %1 illisible: %2").arg(langue, raison));
        if (erreur)
            *erreur = raison;
        return false;
    }
    // Built aside and inserted whole, so a reload replaces the language's earlier table and keeps
    // none of its old keys.
    QHash<QString, QVariant> table;
    aplatir(document.object(), QString(), table);
    _tables.insert(langue, table);
    return true;
}

QString TablesTraductions::traduire(const QString& langue, const QString& cle,
                                    const ParametresTraduction& parametres) const
{
    // Only an absent key is invalid: an empty text in the table is a valid entry and is returned
    // without trying the fallback.
    QVariant entree = _tables.value(langue).value(cle);
    if (!entree.isValid() && langue != _repli) {
        avertir(QStringLiteral("clé absente en %1: %2").arg(langue, cle));
        entree = _tables.value(_repli).value(cle);
    }
    if (!entree.isValid()) {
        avertir(QStringLiteral("clé absente: %1").arg(cle));
        return cle;
    }
    const QString texte = entree.typeId() == QMetaType::QVariantMap ? choisirPluriel(entree.toMap(), parametres)
                                                                     : entree.toString();
    return substituer(texte, parametres);
}

// Looks in this language alone, without the fallback, unlike traduire.
bool TablesTraductions::possede(const QString& langue, const QString& cle) const
{
    return _tables.value(langue).contains(cle);
}

QStringList TablesTraductions::cles(const QString& langue) const { return _tables.value(langue).keys(); }
