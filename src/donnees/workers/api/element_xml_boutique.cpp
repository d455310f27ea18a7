/*
 * Completes a document about to be written with the values the shop already holds. The constructor
 * parses the shop's item once; completer() then parses the outgoing document, walks the shop's
 * fields, adds what is missing and writes the result out again. Without a shop item, both reading
 * methods have nothing to give: champ() returns none and completer() its argument.
 */
#include "donnees/workers/api/element_xml_boutique.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <QHash>
#include <algorithm>

namespace {

// The pointer is valid until something is appended to parent.enfants; completer() appends there
// only when nothing was found.
ElementXmlApi* enfantModifiableXml(ElementXmlApi& parent, const QString& nom)
{
    for (ElementXmlApi& enfant : parent.enfants) {
        if (enfant.nom == nom)
            return &enfant;
    }
    return nullptr;
}

// Ids are compared as text, so "1" and "01" would count as two languages.
bool aLangueXml(const ElementXmlApi& champ, const QString& idLangue)
{
    return std::any_of(champ.enfants.begin(), champ.enfants.end(), [&](const ElementXmlApi& langue) {
        return langue.nom == QLatin1String("language") && langue.attribut(QStringLiteral("id")) == idLangue;
    });
}

// A language of the shop's item as a write carries it: its id and its text, nothing of the
// read's links.
ElementXmlApi langueAEcrireXml(const ElementXmlApi& langue)
{
    return ElementXmlApi{.nom = QStringLiteral("language"),
                         .attributs = {{QStringLiteral("id"), langue.attribut(QStringLiteral("id"))}},
                         .texte = langue.texte,
                         .cdata = true};
}

} // namespace

ElementXmlBoutique::ElementXmlBoutique(const QString& xml) : _document(DocumentXmlApi::lire(xml))
{
    if (!_document)
        throw ErreurFormat(traduire(QStringLiteral("erreurs.element_xml_illisible")));
}

std::optional<QString> ElementXmlBoutique::champ(const QString& nom) const
{
    if (!_document)
        return std::nullopt;
    const ElementXmlApi* trouve = _document->element().enfant(nom);
    // A field with child elements has no single text to give. An empty field is different: it
    // returns an empty string, not none.
    if (!trouve || !trouve->enfants.isEmpty())
        return std::nullopt;
    return trouve->texte;
}

QString ElementXmlBoutique::completer(const QString& document) const
{
    if (!_document)
        return document;
    std::optional<DocumentXmlApi> complete = DocumentXmlApi::lire(document);
    if (!complete)
        return document;
    const ElementXmlApi& boutique = _document->element();
    ElementXmlApi& envoye = complete->element();
    const QStringList lectureSeule = champsLectureSeule(boutique.nom);

    for (const ElementXmlApi& champ : boutique.enfants) {
        // Associations replace their whole set: one the document leaves out stays as it is.
        if (champ.nom == QLatin1String("associations") || lectureSeule.contains(champ.nom))
            continue;
        const bool multilingue = champ.enfant(QStringLiteral("language")) != nullptr;
        // Three cases follow: the field is absent and is added whole, it is present without
        // languages on either side and is kept, or its languages are merged one by one.
        ElementXmlApi* present = enfantModifiableXml(envoye, champ.nom);
        if (!present) {
            ElementXmlApi ajout{.nom = champ.nom, .texte = champ.texte, .cdata = true};
            if (multilingue) {
                ajout.texte.clear();
                for (const ElementXmlApi& langue : champ.enfants)
                    ajout.enfants.append(langueAEcrireXml(langue));
            }
            envoye.enfants.append(ajout);
            continue;
        }
        // A field the document writes without languages is the document's own choice.
        if (!multilingue || !present->enfant(QStringLiteral("language")))
            continue;
        // If the shop holds languages 1 and 2 and the document sends only 1, language 2 is
        // appended with the shop's text and language 1 keeps the document's.
        for (const ElementXmlApi& langue : champ.enfants) {
            if (!aLangueXml(*present, langue.attribut(QStringLiteral("id"))))
                present->enfants.append(langueAEcrireXml(langue));
        }
    }
    return complete->xml();
}

QStringList ElementXmlBoutique::champsLectureSeule(const QString& element)
{
    static const QHash<QString, QStringList> champs = {
        {QStringLiteral("product"), {QStringLiteral("manufacturer_name"), QStringLiteral("quantity")}},
        {QStringLiteral("category"), {QStringLiteral("level_depth"), QStringLiteral("nb_products_recursive")}},
        {QStringLiteral("manufacturer"), {QStringLiteral("link_rewrite")}},
    };
    // An element that is not in the table gets an empty list, so only its associations are held
    // back.
    return champs.value(element);
}
