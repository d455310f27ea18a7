#pragma once
// The reader behind DocumentXmlApi::lire. Every change sent through the web service reads the
// shop's item and the document completed from it; QXmlStreamReader, with a string allocated
// per token, cost most of a change's send. This one walks the text once, in place: names that
// repeat are one shared string, a text without references is one copy of its characters.
//
// It takes what the shop and the workers write, and stays as strict as a conforming reader
// with everything else (the answers come from the network): no DOCTYPE, only the predefined
// entities, nothing but comments, processing instructions and layout around the root. One
// departure: a CDATA section keeps its CRs (the shop writes its stored texts into them byte
// for byte), where plain text has its line ends turned into line feeds.
#include "donnees/workers/api/document_xml_api.h"

#include <QString>
#include <QStringView>

class LecteurXmlApi {
public:
    // Fills `racine` with the root element of `xml`; false when the text is not well-formed or
    // nests more than `profondeurMax` elements.
    static bool lire(QStringView xml, int profondeurMax, ElementXmlApi& racine);

private:
    explicit LecteurXmlApi(QStringView xml) : _xml(xml) {}

    bool document(int profondeurMax, ElementXmlApi& racine);
    bool declaration();
    bool balise(ElementXmlApi& element, bool& vide);
    bool baliseFermante(const ElementXmlApi& element);
    bool texte(ElementXmlApi& element);
    bool sectionCdata(ElementXmlApi& element);
    bool commentaire();
    bool instruction();
    // "= value" after an attribute's name, layout allowed around the sign.
    bool signeEtValeur(QString& valeur);
    bool valeurAttribut(QString& valeur);
    bool reference(QString& sortie);
    QStringView nom();
    static QString nomPartage(QStringView nom);
    // The next character, with its low surrogate when it has one; false at a character XML forbids.
    bool caractere(char32_t& c);
    // The characters up to `finPassage`, none of them one XML forbids; the position then at it.
    bool caracteresJusqua(qsizetype finPassage);

    bool fin() const { return _position >= _xml.size(); }
    char16_t courant() const { return _xml[_position].unicode(); }
    bool suit(QLatin1StringView texte) const { return _xml.sliced(_position).startsWith(texte); }
    bool passerEspaces();

    QStringView _xml;
    qsizetype _position = 0;
};
