#include "donnees/workers/api/document_xml_api.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

void ecrireElementXmlApi(QString& sortie, const ElementXmlApi& element, int niveau)
{
    const QString retrait(niveau * 2, u' ');
    sortie += retrait + u'<' + element.nom;
    for (const auto& [nom, valeur] : element.attributs)
        sortie += u' ' + nom + QStringLiteral("=\"") + valeur.toHtmlEscaped() + u'"';
    sortie += u'>';
    if (element.enfants.isEmpty()) {
        sortie += element.cdata ? DocumentXmlApi::cdata(element.texte) : element.texte.toHtmlEscaped();
    } else {
        sortie += u'\n';
        for (const ElementXmlApi& enfant : element.enfants)
            ecrireElementXmlApi(sortie, enfant, niveau + 1);
        sortie += retrait;
    }
    sortie += QStringLiteral("</") + element.nom + QStringLiteral(">\n");
}

} // namespace

ElementXmlApi::~ElementXmlApi()
{
    // Lists still shared with a copy free nothing below them; lists this element alone holds
    // give their children's lists up before they go, so each child dies without children.
    if (enfants.isEmpty() || !enfants.isDetached())
        return;
    QList<QList<ElementXmlApi>> aDefaire;
    aDefaire.append(std::move(enfants));
    while (!aDefaire.isEmpty()) {
        QList<ElementXmlApi> niveau = aDefaire.takeLast();
        if (!niveau.isDetached())
            continue;
        for (ElementXmlApi& enfant : niveau) {
            if (!enfant.enfants.isEmpty())
                aDefaire.append(std::move(enfant.enfants));
        }
    }
}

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
    _chemin = {0};
}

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
    QString sortie = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    ecrireElementXmlApi(sortie, _racine, 0);
    return sortie;
}

std::optional<DocumentXmlApi> DocumentXmlApi::lire(const QString& xml)
{
    QXmlStreamReader lecteur(xml);
    // Prefixed names ("xlink:href", "xmlns:xlink") stay as written.
    lecteur.setNamespaceProcessing(false);
    QList<ElementXmlApi> pile;
    std::optional<ElementXmlApi> racine;
    while (!lecteur.atEnd()) {
        switch (lecteur.readNext()) {
        case QXmlStreamReader::StartElement: {
            ElementXmlApi element{.nom = lecteur.qualifiedName().toString()};
            for (const QXmlStreamAttribute& attribut : lecteur.attributes())
                element.attributs.append({attribut.qualifiedName().toString(), attribut.value().toString()});
            if (pile.size() >= profondeurMax)
                return std::nullopt;
            pile.append(element);
            break;
        }
        case QXmlStreamReader::Characters:
            // The layout between elements is not text.
            if (!pile.isEmpty() && (lecteur.isCDATA() || !lecteur.isWhitespace())) {
                pile.last().texte += lecteur.text();
                pile.last().cdata = pile.last().cdata || lecteur.isCDATA();
            }
            break;
        case QXmlStreamReader::EndElement: {
            ElementXmlApi element = pile.takeLast();
            if (pile.isEmpty())
                racine = element;
            else
                pile.last().enfants.append(element);
            break;
        }
        default:
            break;
        }
    }
    if (lecteur.hasError() || !racine || racine->enfants.isEmpty())
        return std::nullopt;
    DocumentXmlApi document;
    document._racine = *racine;
    document._chemin = {0};
    return document;
}

QString DocumentXmlApi::cdata(const QString& texte)
{
    return QStringLiteral("<![CDATA[") +
           QString(texte).replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>")) + QStringLiteral("]]>");
}
