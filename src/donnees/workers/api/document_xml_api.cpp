/*
 * Builds, writes and reads back the web service's XML documents as a tree of ElementXmlApi. The
 * field methods of DocumentXmlApi append under the element that ouvert() finds by following
 * _chemin, a path of child indexes from the root; ouvrir() lengthens that path and fermer()
 * shortens it. xml() then walks the tree and writes each text escaped or in CDATA, as its element
 * asks. lire() goes the other way and leaves the first item open, so that fields can be added to a
 * document that was read.
 */
#include "donnees/workers/api/document_xml_api.h"

#include "donnees/workers/api/lecteur_xml_api.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace {

// Escapes < > & and " as entities, and CR as a character reference: a reader turns a raw CR
// into a line feed, a reference it keeps. Runs that need nothing go in one piece.
void ajouterEchappeXml(QString& sortie, QStringView texte)
{
    // Start of the run not written yet. The default case continues the for loop, so only a
    // character that needs an entity gets past the switch: in a<b, i = 1 writes "a" and the
    // entity, debut becomes 2, and the line after the loop writes "b".
    qsizetype debut = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        QLatin1StringView entite;
        switch (texte[i].unicode()) {
        case u'\r':
            entite = QLatin1StringView("&#13;");
            break;
        case u'<':
            entite = QLatin1StringView("&lt;");
            break;
        case u'>':
            entite = QLatin1StringView("&gt;");
            break;
        case u'&':
            entite = QLatin1StringView("&amp;");
            break;
        case u'"':
            entite = QLatin1StringView("&quot;");
            break;
        default:
            continue;
        }
        sortie += texte.sliced(debut, i - debut);
        sortie += entite;
        debut = i + 1;
    }
    sortie += texte.sliced(debut);
}

// One CDATA section of a text without CR, split where it holds "]]>".
void ajouterSectionCdataXml(QString& sortie, QStringView texte)
{
    sortie += QLatin1StringView("<![CDATA[");
    qsizetype debut = 0;
    // The terminator is cut after its two brackets: "a]]>b" gives one section holding "a]]" and
    // the next holding ">b", so neither contains the whole sequence.
    for (qsizetype fin = texte.indexOf(u"]]>"); fin >= 0; fin = texte.indexOf(u"]]>", debut)) {
        sortie += texte.sliced(debut, fin - debut);
        sortie += QLatin1StringView("]]]]><![CDATA[>");
        debut = fin + 3;
    }
    sortie += texte.sliced(debut);
    sortie += QLatin1StringView("]]>");
}

// A CR inside a CDATA section reaches the shop's parser as a line end, which it turns into a
// line feed ("\r\n" into "\n"): each CR goes between sections as a character reference, which
// it keeps, so that a text reaches the shop byte for byte.
void ajouterCdataXml(QString& sortie, QStringView texte)
{
    qsizetype debut = 0;
    for (qsizetype cr = texte.indexOf(u'\r'); cr >= 0; cr = texte.indexOf(u'\r', debut)) {
        // A leading CR, or two in a row, leaves no text in between, and then no empty section is
        // written.
        if (cr > debut)
            ajouterSectionCdataXml(sortie, texte.sliced(debut, cr - debut));
        sortie += QLatin1StringView("&#13;");
        debut = cr + 1;
    }
    // An empty text still gets one empty section, since debut is 0; a text that ends with a CR has
    // nothing left and gets none.
    if (debut == 0 || debut < texte.size())
        ajouterSectionCdataXml(sortie, texte.sliced(debut));
}

// About the length of an element's text: enough to write most documents without growing.
qsizetype tailleXmlEstimee(const ElementXmlApi& element, int niveau)
{
    // Four spaces a level cover the indents of the opening and closing lines, and the name is
    // written twice. Entities and extra CDATA sections are not counted, so the string may still
    // grow: this is only a reservation.
    qsizetype taille = niveau * 4 + element.nom.size() * 2 + element.texte.size() + 16;
    for (const auto& [nom, valeur] : element.attributs)
        taille += nom.size() + valeur.size() + 4;
    for (const ElementXmlApi& enfant : element.enfants)
        taille += tailleXmlEstimee(enfant, niveau + 1);
    return taille;
}

void ecrireElementXmlApi(QString& sortie, const ElementXmlApi& element, int niveau)
{
    sortie.resize(sortie.size() + niveau * 2, u' ');
    sortie += u'<';
    sortie += element.nom;
    for (const auto& [nom, valeur] : element.attributs) {
        sortie += u' ';
        sortie += nom;
        sortie += QLatin1StringView("=\"");
        ajouterEchappeXml(sortie, valeur);
        sortie += u'"';
    }
    sortie += u'>';
    // A leaf stays on one line, because white space added inside it would become part of its
    // value. Text held by an element that also has children is not written.
    if (element.enfants.isEmpty()) {
        if (element.cdata)
            ajouterCdataXml(sortie, element.texte);
        else
            ajouterEchappeXml(sortie, element.texte);
    } else {
        sortie += u'\n';
        for (const ElementXmlApi& enfant : element.enfants)
            ecrireElementXmlApi(sortie, enfant, niveau + 1);
        sortie.resize(sortie.size() + niveau * 2, u' ');
    }
    sortie += QLatin1StringView("</");
    sortie += element.nom;
    sortie += QLatin1StringView(">\n");
}

} // namespace

// Declaring this destructor leaves the struct without an implicit move: even std::move of an
// element copies it. The copy shares its lists, which is why isDetached() has to be asked before
// anything is taken apart.
ElementXmlApi::~ElementXmlApi()
{
    // Lists still shared with a copy free nothing below them; lists this element alone holds
    // give their children's lists up before they go, so each child dies without children.
    if (enfants.isEmpty() || !enfants.isDetached())
        return;
    // Children without children of their own go one by one, with nothing to take apart.
    if (std::all_of(enfants.cbegin(), enfants.cend(), [](const ElementXmlApi& enfant) { return enfant.enfants.isEmpty(); }))
        return;
    QList<QList<ElementXmlApi>> aDefaire;
    aDefaire.append(std::move(enfants));
    while (!aDefaire.isEmpty()) {
        QList<ElementXmlApi> niveau = aDefaire.takeLast();
        // A shared list is just released, as its other holder still needs the children. Going on
        // would make the non-const loop below copy the whole list first.
        if (!niveau.isDetached())
            continue;
        for (ElementXmlApi& enfant : niveau) {
            if (!enfant.enfants.isEmpty())
                aDefaire.append(std::move(enfant.enfants));
        }
    }
}

// The pointer goes into enfants, so it holds only until that list is changed or destroyed.
const ElementXmlApi* ElementXmlApi::enfant(const QString& nomEnfant) const
{
    for (const ElementXmlApi& e : enfants) {
        if (e.nom == nomEnfant)
            return &e;
    }
    return nullptr;
}

QString ElementXmlApi::attribut(const QString& nomAttribut) const
{
    for (const auto& [nom, valeur] : attributs) {
        if (nom == nomAttribut)
            return valeur;
    }
    return {};
}

DocumentXmlApi::DocumentXmlApi(const QString& element)
{
    _racine.nom = QStringLiteral("prestashop");
    _racine.attributs = {{QStringLiteral("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink")}};
    _racine.enfants.append(ElementXmlApi{.nom = element});
    // The item is child 0 of the root, so the path has at least one index from here on.
    _chemin = {0};
}

// Resolved from indexes at each call, because a kept pointer would dangle once an append moved a
// list's storage, and a copied document would point into its source. The non-const access also
// detaches each list on the way, so writing to one document leaves its copies alone.
ElementXmlApi& DocumentXmlApi::ouvert()
{
    ElementXmlApi* element = &_racine;
    for (const qsizetype index : std::as_const(_chemin))
        element = &element->enfants[index];
    return *element;
}

DocumentXmlApi& DocumentXmlApi::ajouter(const QString& nom, const QString& texte, bool cdata)
{
    ouvert().enfants.append(ElementXmlApi{.nom = nom, .texte = texte, .cdata = cdata});
    return *this;
}

DocumentXmlApi& DocumentXmlApi::entier(const QString& nom, qint64 valeur)
{
    return ajouter(nom, QString::number(valeur), false);
}

DocumentXmlApi& DocumentXmlApi::decimal(const QString& nom, double valeur)
{
    // The 'f' format never gives an exponent, and QString::number ignores the locale: 0.0000004
    // gives 0.000000.
    return ajouter(nom, QString::number(valeur, 'f', 6), false);
}

DocumentXmlApi& DocumentXmlApi::drapeau(const QString& nom, bool valeur)
{
    return ajouter(nom, valeur ? QStringLiteral("1") : QStringLiteral("0"), false);
}

DocumentXmlApi& DocumentXmlApi::texte(const QString& nom, const QString& valeur)
{
    return ajouter(nom, valeur, true);
}

DocumentXmlApi& DocumentXmlApi::valeurEchappee(const QString& nom, const QString& valeur)
{
    return ajouter(nom, valeur, false);
}

// Plain fields are written as they come, language fields after all of them. The string list
// remembers the order in which language columns first appear, since the hash has none. When a
// column comes twice for one language, the last value wins; a plain column that comes twice is
// written twice.
QString DocumentXmlApi::champsSeuls(const QString& element, qint64 id, const QList<ValeurChampDistant>& champs)
{
    DocumentXmlApi document(element);
    document.entier(QStringLiteral("id"), id);
    QStringList colonnesLangues;
    QHash<QString, QMap<qint64, QString>> textes;
    for (const ValeurChampDistant& champ : champs) {
        if (!champ.idLangue) {
            document.texte(champ.colonne, champ.valeur);
            continue;
        }
        if (!colonnesLangues.contains(champ.colonne))
            colonnesLangues.append(champ.colonne);
        textes[champ.colonne].insert(*champ.idLangue, champ.valeur);
    }
    for (const QString& colonne : std::as_const(colonnesLangues))
        document.langues(colonne, textes.value(colonne));
    return document.xml();
}

DocumentXmlApi& DocumentXmlApi::langues(const QString& nom, const QMap<qint64, QString>& textes)
{
    QList<QPair<qint64, QString>> enOrdre;
    for (auto it = textes.constBegin(); it != textes.constEnd(); ++it)
        enOrdre.append({it.key(), it.value()});
    return languesEnOrdre(nom, enOrdre);
}

// An empty list still adds the field, without children or text. A language listed twice is written
// twice.
DocumentXmlApi& DocumentXmlApi::languesEnOrdre(const QString& nom, const QList<QPair<qint64, QString>>& textes)
{
    ElementXmlApi champ{.nom = nom};
    for (const auto& [idLangue, texte] : textes)
        champ.enfants.append(ElementXmlApi{.nom = QStringLiteral("language"),
                                           .attributs = {{QStringLiteral("id"), QString::number(idLangue)}},
                                           .texte = texte,
                                           .cdata = true});
    ouvert().enfants.append(champ);
    return *this;
}

DocumentXmlApi& DocumentXmlApi::ouvrir(const QString& nom)
{
    ElementXmlApi& parent = ouvert();
    parent.enfants.append(ElementXmlApi{.nom = nom});
    // The new child is the last one of its parent, hence size() - 1.
    _chemin.append(parent.enfants.size() - 1);
    return *this;
}

DocumentXmlApi& DocumentXmlApi::fermer()
{
    // The item element itself stays open: the document has nothing else to hold.
    if (_chemin.size() > 1)
        _chemin.removeLast();
    return *this;
}

QString DocumentXmlApi::xml() const
{
    const QLatin1StringView declaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    QString sortie;
    sortie.reserve(declaration.size() + tailleXmlEstimee(_racine, 0));
    sortie += declaration;
    ecrireElementXmlApi(sortie, _racine, 0);
    return sortie;
}

std::optional<DocumentXmlApi> DocumentXmlApi::lire(const QString& xml)
{
    DocumentXmlApi document;
    // A root without children is refused here because element() takes the first child without
    // checking.
    if (!LecteurXmlApi::lire(xml, profondeurMax, document._racine) || document._racine.enfants.isEmpty())
        return std::nullopt;
    document._chemin = {0};
    return document;
}

QString DocumentXmlApi::cdata(const QString& texte)
{
    QString sortie;
    // 12 is the length of one section's opening (9) plus its closing (3).
    sortie.reserve(texte.size() + 12);
    ajouterCdataXml(sortie, texte);
    return sortie;
}
