#pragma once
// The XML document of every write to the shop's web service: the declaration, the root
// `prestashop` declaring the XLink namespace, one element named after the resource in the
// singular, and its fields; one element per line, indented by two spaces a level, lines
// ended by a line feed.
//
//   DocumentXmlApi document(QStringLiteral("product"));
//   document.entier(QStringLiteral("id"), 5)
//       .decimal(QStringLiteral("price"), prix)             // 19.900000
//       .drapeau(QStringLiteral("active"), actif)           // 1 or 0
//       .texte(QStringLiteral("reference"), reference)      // in a CDATA section
//       .langues(QStringLiteral("name"), nomsParLangue);    // <language id="1"> per language
//   document.ouvrir(QStringLiteral("associations")).ouvrir(QStringLiteral("categories"));
//   for (const qint64 id : categories)
//       document.ouvrir(QStringLiteral("category")).entier(QStringLiteral("id"), id).fermer();
//   document.fermer().fermer();
//   const QString xml = document.xml();
//
// Free texts go in CDATA sections (texte, langues); a text written outside one is a number,
// a flag, or a value of a fixed set, escaped (valeurEchappee). A text holding "]]>" is split
// over consecutive sections, so it reaches the shop as it was and cannot add elements; a CR goes
// between sections as "&#13;", which the shop's parser keeps where it would turn a raw one into
// a line feed.
#include "donnees/workers/commun/valeur_champ_distant.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <optional>

// One element of a document: its attributes, and its text or its child elements.
struct ElementXmlApi {
    QString nom;
    QList<QPair<QString, QString>> attributs{};
    QString texte{};
    bool cdata = false; // the text is written in a CDATA section, else escaped
    QList<ElementXmlApi> enfants{};

    // Takes the children apart level by level: a deep tree never costs a stack frame a level.
    ~ElementXmlApi();

    // The first child element of that name; none when absent.
    const ElementXmlApi* enfant(const QString& nomEnfant) const;
    // The value of an attribute; "" when absent.
    QString attribut(const QString& nomAttribut) const;
};

class DocumentXmlApi {
public:
    // The envelope and the item element, open.
    explicit DocumentXmlApi(const QString& element);

    // --- Fields of the element open last ---
    DocumentXmlApi& entier(const QString& nom, qint64 valeur);
    DocumentXmlApi& decimal(const QString& nom, double valeur); // six digits after the point
    DocumentXmlApi& drapeau(const QString& nom, bool valeur);
    DocumentXmlApi& texte(const QString& nom, const QString& valeur);
    DocumentXmlApi& valeurEchappee(const QString& nom, const QString& valeur);
    // One `language` element per entry, in language order, each text in a CDATA section.
    DocumentXmlApi& langues(const QString& nom, const QMap<qint64, QString>& textes);
    // The same in the order of the list (translations kept in the order the user gave them).
    DocumentXmlApi& languesEnOrdre(const QString& nom, const QList<QPair<qint64, QString>>& textes);
    // A child element that the next calls fill, until fermer().
    DocumentXmlApi& ouvrir(const QString& nom);
    DocumentXmlApi& fermer();

    // The document's text; what is still open is closed.
    QString xml() const;

    // The item element: the first child of the root.
    const ElementXmlApi& element() const { return _racine.enfants.first(); }
    ElementXmlApi& element() { return _racine.enfants.first(); }

    // Reads a document (as the shop or a worker wrote it): none when it is not well-formed XML,
    // its root holds no element, or it nests deeper than profondeurMax (a shop's item is a few
    // levels deep; such an answer is hostile or broken).
    static std::optional<DocumentXmlApi> lire(const QString& xml);
    static constexpr int profondeurMax = 512;

    // A text as one CDATA section, or several when it holds "]]>" or a CR.
    static QString cdata(const QString& texte);

    // The update of only these fields of item `id`: the rest is laid over the item as the shop
    // holds it (HelperWorkerApi's update step). A language field goes once, with each of its
    // languages, in the order the fields come.
    static QString champsSeuls(const QString& element, qint64 id, const QList<ValeurChampDistant>& champs);

private:
    DocumentXmlApi() = default;
    ElementXmlApi& ouvert();
    DocumentXmlApi& ajouter(const QString& nom, const QString& texte, bool cdata);

    ElementXmlApi _racine;
    QList<qsizetype> _chemin; // from the root's children down to the element open last
};
