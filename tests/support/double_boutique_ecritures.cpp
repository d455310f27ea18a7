// The write side of the shop double: creations, replacements and deletions of items, and
// images, each resource by its description (see double_boutique.h).
#include "double_boutique.h"
#include "double_boutique_commun.h"

#include "plateforme/json_ordonne.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tests {

namespace {

// An element of a written body, read on its own (never through the code under test).
struct NoeudEcritDouble {
    // Names keep any prefix as written, such as "xlink:href", since the reader runs without
    // namespace processing.
    QString nom;
    QList<QPair<QString, QString>> attributs;
    // Only the element's own character data, all pieces joined. Text of nested elements goes to
    // them, but the whitespace between children lands here.
    QString texte;
    QList<NoeudEcritDouble> enfants;

    // The first attribute of that name wins. An absent attribute and an empty one both give an
    // empty text, so callers can't tell them apart.
    QString attribut(const QString& cle) const
    {
        for (const auto& [nomAttribut, valeur] : attributs) {
            if (nomAttribut == cle)
                return valeur;
        }
        return {};
    }
};

// The root of a body as the shop's XML reader takes it ("xml=" before it is dropped); none
// when the body is not XML.
std::optional<NoeudEcritDouble> lireCorpsXmlDouble(QByteArray corps)
{
    // Left in place, these four characters would stand before the root element and make the whole
    // body unreadable as XML.
    if (corps.startsWith("xml="))
        corps = corps.mid(4);
    QXmlStreamReader lecteur(corps);
    // With namespace processing off, prefixes need no declaration and qualified names come out
    // exactly as the client wrote them.
    lecteur.setNamespaceProcessing(false);
    // The elements opened and not yet closed, innermost last.
    QList<NoeudEcritDouble> pile;
    std::optional<NoeudEcritDouble> racine;
    // atEnd() also turns true on a parse error, so a broken body ends the loop and is refused
    // after it.
    while (!lecteur.atEnd()) {
        switch (lecteur.readNext()) {
        case QXmlStreamReader::StartElement: {
            NoeudEcritDouble noeud{.nom = lecteur.qualifiedName().toString()};
            for (const QXmlStreamAttribute& attribut : lecteur.attributes())
                noeud.attributs.append({attribut.qualifiedName().toString(), attribut.value().toString()});
            pile.append(noeud);
            break;
        }
        case QXmlStreamReader::Characters:
            // One text may come in several events, CDATA included, hence the appending. Outside
            // the root the stack is empty and has no last element.
            if (!pile.isEmpty())
                pile.last().texte += lecteur.text();
            break;
        case QXmlStreamReader::EndElement: {
            // An element joins its parent only when it closes, because children are held by value:
            // a copy made at its opening would lack its text and children. For <a><b>x</b></a>, b
            // takes "x" and moves into a, then a empties the stack and becomes the root.
            const NoeudEcritDouble noeud = pile.takeLast();
            if (pile.isEmpty())
                racine = noeud;
            else
                pile.last().enfants.append(noeud);
            break;
        }
        default:
            break;
        }
    }
    // The error is tested even when a root was found: a fault after the closing root tag still
    // refuses the body. An empty body ends here too, as a premature end.
    if (lecteur.hasError())
        return std::nullopt;
    return racine;
}

// What one written item holds, by element name.
struct ElementEcritDouble {
    // Set as soon as the element is present, even empty, so a creation carrying an empty <id/> is
    // refused like one carrying a number.
    std::optional<QString> id;
    // Includes "id", "associations" and names the resource doesn't know. The read-only check runs
    // over this list, so it catches plain and language fields alike.
    QStringList noms; // every element, in order
    // Plain fields with their text as sent, not trimmed; a repeated element keeps its last value.
    QHash<QString, QString> champs;
    // Field name, then language id, to the text in that language.
    QHash<QString, QMap<qint64, QString>> langues;
    // Association name to its entries, each a Ligne of texts. A present but empty association has
    // an empty list here, whereas one left out has no key.
    MapOrdonnee<QString, QVariantList> associations;
};

// The shop's checks of a plain field: booleans are "0" or "1" (isBool), numbers are numbers,
// and a field with listed values takes one of them.
bool valeurValideDouble(const ChampRessource& champ, const QString& valeur)
{
    // An optional minus and digits, nothing else: "-5" passes, "+5" and "5.0" don't.
    static const QRegularExpression entier(QStringLiteral("^-?\\d+$"));
    // Digits must end the number, though none need precede the point: ".5" and "12" pass, "5." and
    // "1,5" don't.
    static const QRegularExpression decimal(QStringLiteral("^-?\\d*\\.?\\d+$"));
    // An empty list of values means no restriction. A listed value must still pass the check of
    // its type below.
    if (!champ.valeurs.isEmpty() && !champ.valeurs.contains(valeur))
        return false;
    switch (champ.type) {
    case TypeChamp::drapeau:
        return valeur == QLatin1String("0") || valeur == QLatin1String("1");
    case TypeChamp::entier:
        return entier.match(valeur).hasMatch();
    case TypeChamp::decimal:
        return decimal.match(valeur).hasMatch();
    default:
        return true;
    }
}

// Sorts the children of an item into id, associations, language fields and plain fields. It judges
// by shape alone, without the resource's description; ecrireElement compares the result with that
// description afterwards.
ElementEcritDouble lireElementEcritDouble(const NoeudEcritDouble& item)
{
    ElementEcritDouble ecrit;
    for (const NoeudEcritDouble& enfant : item.enfants) {
        ecrit.noms.append(enfant.nom);
        if (enfant.nom == QLatin1String("id")) {
            ecrit.id = enfant.texte.trimmed();
        } else if (enfant.nom == QLatin1String("associations")) {
            // Three levels: association, entry, value.
            // <categories><category><id>3</id></category></categories> becomes "categories" with
            // one entry holding id "3"; the entry's own element name is not kept.
            for (const NoeudEcritDouble& association : enfant.enfants) {
                QVariantList entrees;
                for (const NoeudEcritDouble& entree : association.enfants) {
                    Ligne ligne;
                    for (const NoeudEcritDouble& valeur : entree.enfants)
                        ligne.inserer(valeur.nom, valeur.texte);
                    entrees.append(QVariant::fromValue(ligne));
                }
                ecrit.associations.inserer(association.nom, entrees);
            }
        } else if (std::any_of(enfant.enfants.begin(), enfant.enfants.end(),
                               [](const NoeudEcritDouble& e) { return e.nom == QLatin1String("language"); })) {
            // One <language> child is enough to make a field a language field. Other children of
            // it are then skipped, and a repeated field adds to the same map.
            QMap<qint64, QString>& textes = ecrit.langues[enfant.nom];
            for (const NoeudEcritDouble& langue : enfant.enfants) {
                // A missing or non-numeric id attribute converts to 0, and the last text for an id
                // wins.
                if (langue.nom == QLatin1String("language"))
                    textes.insert(langue.attribut(QStringLiteral("id")).toLongLong(), langue.texte);
            }
        } else {
            ecrit.champs.insert(enfant.nom, enfant.texte);
        }
    }
    return ecrit;
}

// The parts of a multipart/form-data body: text fields, and files with their names.
struct FormulaireRecuDouble {
    QHash<QString, QString> champs;
    QHash<QString, QPair<QString, QByteArray>> fichiers; // field → file name, bytes
};

// Cuts the body at its boundary lines and sorts the parts into text fields and files. A request of
// another content type, or one without a boundary, gives an empty form rather than an error, so
// callers notice only that their field is absent.
FormulaireRecuDouble lireFormulaireDouble(const RequeteRecue& requete)
{
    FormulaireRecuDouble formulaire;
    // The boundary may be quoted or bare; the capture stops at a quote or a semicolon.
    static const QRegularExpression limite(QStringLiteral(R"re(boundary="?([^";]+)"?)re"));
    const QString type = requete.entete(QStringLiteral("content-type"));
    const QRegularExpressionMatch trouvee = limite.match(type);
    if (!type.startsWith(QLatin1String("multipart/form-data")) || !trouvee.hasMatch())
        return formulaire;
    // The name must open the text or follow a semicolon, otherwise the end of filename="…" would
    // match as well.
    static const QRegularExpression nom(QStringLiteral(R"re((?:^|;)\s*name="([^"]*)")re"));
    static const QRegularExpression nomFichier(QStringLiteral(R"re(;\s*filename="([^"]*)")re"));
    // In the body each boundary is preceded by two dashes: boundary=abc is searched as "--abc".
    const QByteArray separateur = "--" + trouvee.captured(1).toLatin1();
    const QByteArray& corps = requete.corps;
    // Anything before the first separator is skipped.
    qsizetype position = corps.indexOf(separateur);
    while (position >= 0) {
        const qsizetype debut = position + separateur.size();
        // Two dashes right after a separator mark the closing one.
        if (corps.mid(debut, 2) == "--")
            break;
        // The line break before a separator belongs to the separator, not to the content, so it is
        // searched along with it. Without this, each file would gain two bytes. A last part with
        // no separator after it is dropped.
        const qsizetype suivant = corps.indexOf("\r\n" + separateur, debut + 2);
        if (suivant < 0)
            break;
        // In "--abc\r\nH\r\n\r\nDATA\r\n--abc--", debut is 5 and suivant 16, so the part is the 9
        // bytes from 7: "H\r\n\r\nDATA". Its headers end at 1 and its content starts at 5.
        const QByteArray partie = corps.mid(debut + 2, suivant - debut - 2);
        const qsizetype finEntetes = partie.indexOf("\r\n\r\n");
        if (finEntetes >= 0) {
            QString disposition;
            for (const QByteArray& ligne : partie.left(finEntetes).split('\n')) {
                // Only the comparison is in lower case; the value is cut from the original line,
                // after the 20 characters of the header's name and colon, so file names keep their
                // case.
                if (ligne.trimmed().toLower().startsWith("content-disposition:"))
                    disposition = QString::fromUtf8(ligne.trimmed().mid(20));
            }
            const QString champ = nom.match(disposition).captured(1);
            // The presence of a filename makes a part a file, even when that name is empty.
            const QRegularExpressionMatch fichier = nomFichier.match(disposition);
            if (fichier.hasMatch())
                formulaire.fichiers.insert(champ, {fichier.captured(1), partie.mid(finEntetes + 4)});
            else
                formulaire.champs.insert(champ, QString::fromUtf8(partie.mid(finEntetes + 4)));
        }
        // Steps over the line break to the separator itself, where the next turn expects to start.
        position = suivant + 2;
    }
    return formulaire;
}

// The format of image bytes ("png", "jpeg"…), empty when they are no image.
QByteArray formatImageDouble(const QByteArray& octets)
{
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    // The format comes from the bytes, never from a file name. canRead() may look no further than
    // the header, so a recognised format doesn't prove that the whole image decodes.
    return lecteur.canRead() ? lecteur.format().toLower() : QByteArray();
}

// Answers with the image itself, its type derived from its bytes: PNG data gives "image/png".
// Callers check the bytes first, since unrecognised ones would leave the type as a bare "image/".
ReponseDouble octetsImageDouble(const QByteArray& octets)
{
    return ReponseDouble{200, {{"Content-Type", "image/" + formatImageDouble(octets)}}, octets};
}

} // namespace

// --- Items ---

const ElementDoubleBoutique* DoubleBoutique::element(const QString& ressource, qint64 id) const
{
    // Null for an unknown resource as for an unknown id. The pointer leads into the stored map, so
    // don't keep it across a write or a deletion.
    const auto elements = _elements.constFind(ressource);
    if (elements == _elements.constEnd())
        return nullptr;
    const auto element = elements->constFind(id);
    return element == elements->constEnd() ? nullptr : &*element;
}

// Sets a plain field directly, with none of the checks or hooks of a written request, so read-only
// fields can be set too. An unknown resource or id changes nothing.
void DoubleBoutique::modifierChamp(const QString& ressource, qint64 id, const QString& champ, const QVariant& valeur)
{
    const auto elements = _elements.find(ressource);
    if (elements == _elements.end())
        return;
    const auto element = elements->find(id);
    if (element != elements->end())
        element->champs.inserer(champ, valeur);
}

void DoubleBoutique::ajouterAssociation(const QString& ressource, qint64 id, const QString& association,
                                       const QVariant& entree)
{
    const auto elements = _elements.find(ressource);
    if (elements == _elements.end())
        return;
    const auto element = elements->find(id);
    if (element == elements->end())
        return;
    // The list is taken out, extended and put back, which keeps the earlier entries and their
    // order. Duplicates are not filtered.
    QVariantList entrees = element->associations.valeur(association);
    entrees.append(entree);
    element->associations.inserer(association, entrees);
}

// Works on a separate item, resultat, and stores it only once every check has passed, so a refused
// write leaves the stored item as it was. The order of the checks decides which error a body with
// several faults receives.
ReponseDouble DoubleBoutique::ecrireElement(const RequeteRecue& requete, const DescriptionRessource& description,
                                            bool creation, bool json)
{
    const std::optional<NoeudEcritDouble> racine = lireCorpsXmlDouble(requete.corps);
    if (!racine || racine->enfants.isEmpty())
        return erreurWebserviceDouble(500, {{127, QStringLiteral("XML error : String could not be parsed as XML")}},
                                      json);
    // Each child of the root is one item; the double takes the first.
    const ElementEcritDouble ecrit = lireElementEcritDouble(racine->enfants.first());
    // A reference to the stored items; the resource's map is created here when it has none yet.
    QMap<qint64, ElementDoubleBoutique>& elements = _elements[description.nom];

    ElementDoubleBoutique resultat;
    if (creation) {
        if (ecrit.id)
            return erreurWebserviceDouble(400, {{91, QStringLiteral("id is forbidden when adding a new resource")}},
                                          json);
        // One above the highest id present: with 3 and 7 stored, the new item gets 8. If 7 has
        // been deleted, it gets 4.
        resultat.id = elements.isEmpty() ? 1 : elements.lastKey() + 1;
    } else {
        if (!ecrit.id)
            return erreurWebserviceDouble(400, {{90, QStringLiteral("id is required when modifying a resource")}},
                                          json);
        // The document's id picks the item, whatever the URL names.
        bool ok = false;
        const qint64 id = ecrit.id->toLongLong(&ok);
        if (!ok || !elements.contains(id))
            return erreurWebserviceDouble(404, {{92, QStringLiteral("Invalid ID")}}, json);
        // A copy, which brings along the read-only fields and associations that the document
        // doesn't carry.
        resultat = elements.value(id);
    }

    for (const QString& nom : ecrit.noms) {
        // Sending a read-only field is refused whatever its value, even an unchanged one. A name
        // absent from the description passes and is then ignored.
        const ChampRessource* champ = description.champ(nom);
        if (champ && champ->lectureSeule)
            return erreurWebserviceDouble(
                400,
                {{93,
                  QStringLiteral("parameter \"%1\" not writable. Please remove this attribute of this XML").arg(nom)}},
                json);
    }
    if (!creation && description.modificationEntiere) {
        for (const ChampRessource& champ : description.champs) {
            // Presence counts, not content: a field sent empty passes and is blanked below.
            const bool envoye = ecrit.champs.contains(champ.nom) || ecrit.langues.contains(champ.nom);
            const bool tenu = champ.langue ? !resultat.textes.value(champ.nom).isEmpty()
                                           : !resultat.champs.valeur(champ.nom).toString().isEmpty();
            if (!envoye && tenu)
                return erreurWebserviceDouble(
                    400, {{93, QStringLiteral("double: PUT leaves out \"%1\", which the shop would blank").arg(champ.nom)}},
                    json);
        }
    }
    for (const auto& [nom, entrees] : ecrit.associations) {
        // Associations are checked by name only; their entries are stored as sent.
        const bool connue = std::any_of(description.associations.begin(), description.associations.end(),
                                        [&nom](const AssociationRessource& a) { return a.nom == nom; });
        if (!connue)
            return erreurWebserviceDouble(400, {{86, QStringLiteral("Association \"%1\" does not exist").arg(nom)}},
                                          json);
    }
    for (const ChampRessource& champ : description.champs) {
        // A required field must be present on replacement as on creation. An empty element
        // satisfies this, and only the error code differs between language and plain fields.
        const bool envoye = ecrit.champs.contains(champ.nom) || ecrit.langues.contains(champ.nom);
        if (!champ.requis || envoye)
            continue;
        if (champ.langue)
            return erreurWebserviceDouble(400,
                                          {{84, QStringLiteral("Validation error: \"Property %1->%2 is empty.\"")
                                                    .arg(description.classe, champ.nom)}},
                                          json);
        return erreurWebserviceDouble(400, {{41, QStringLiteral("parameter \"%1\" required").arg(champ.nom)}}, json);
    }

    // A value the field's rule refuses fails the whole write; an empty one is not checked.
    for (const ChampRessource& champ : description.champs) {
        // Only plain fields are checked here; the texts of language fields are stored as they
        // come.
        const auto envoye = ecrit.champs.constFind(champ.nom);
        if (champ.langue || envoye == ecrit.champs.constEnd() || envoye->isEmpty())
            continue;
        if (!valeurValideDouble(champ, *envoye))
            return erreurWebserviceDouble(400,
                                          {{85, QStringLiteral("Validation error: \"Property %1->%2 is not valid\"")
                                                    .arg(description.classe, champ.nom)}},
                                          json);
    }

    // The whole item is replaced: what the document leaves out is blanked.
    for (const ChampRessource& champ : description.champs) {
        if (champ.lectureSeule)
            continue;
        if (!champ.langue) {
            // value() gives an empty text for a field that wasn't sent, which is what blanks it.
            resultat.champs.inserer(champ.nom, ecrit.champs.value(champ.nom));
            continue;
        }
        const QMap<qint64, QString> envoyes = ecrit.langues.value(champ.nom);
        const QMap<qint64, QString> avant = resultat.textes.value(champ.nom);
        QMap<qint64, QString> textes;
        // Only the shop's own languages are kept. With languages 1 and 2 and just 1 sent as
        // "Rouge", a required field gets "Rouge" for 2 on creation and keeps its former text for 2
        // on replacement; an optional field gets an empty text for 2.
        for (const qint64 langue : std::as_const(_langues)) {
            if (envoyes.contains(langue))
                textes.insert(langue, envoyes.value(langue));
            else if (champ.requis && !creation)
                textes.insert(langue, avant.value(langue));
            else if (champ.requis)
                textes.insert(langue, envoyes.value(_langues.first()));
            else
                textes.insert(langue, QString());
        }
        resultat.textes.insert(champ.nom, textes);
    }
    // Unlike fields, associations left out stay untouched. One that is sent replaces its whole
    // list, so sending it empty clears it.
    for (const auto& [nom, entrees] : ecrit.associations)
        resultat.associations.inserer(nom, entrees);

    // Written in a shop, the item belongs to it from then on.
    bool boutiqueLue = false;
    // A missing or non-numeric id_shop leaves boutiqueLue false, and a replacement then doesn't
    // touch the item's shops. An empty list stays empty on replacement, even with a shop given.
    const qint64 boutique = requete.parametre(QStringLiteral("id_shop")).toLongLong(&boutiqueLue);
    if (creation)
        resultat.boutiques = boutiqueLue ? QList<qint64>{boutique} : QList<qint64>{};
    else if (boutiqueLue && !resultat.boutiques.isEmpty() && !resultat.boutiques.contains(boutique))
        resultat.boutiques.append(boutique);
    // Stored before the hooks run, because they receive the whole double and may look the item up
    // or change others.
    elements.insert(resultat.id, resultat);
    if (creation && description.apresCreation)
        description.apresCreation(*this, resultat);
    else if (!creation && description.apresModification)
        description.apresModification(*this, resultat);

    // The answer echoes the item; a creation's id comes as a text (the database's last id).
    ReponseDouble reponse = lireElement(requete, description, resultat.id, json);
    // The item is read back after the hooks, so the answer shows their effects; only the status is
    // set for the write.
    reponse.statut = creation ? 201 : 200;
    // The rows taken out of the parsed answer are copies, so the item must be put back into the
    // envelope and the body written again.
    if (json && creation) {
        Ligne enveloppe = lireJson(reponse.corps).value<Ligne>();
        Ligne item = enveloppe.valeur(description.singulier).value<Ligne>();
        item.inserer(QStringLiteral("id"), QString::number(resultat.id));
        enveloppe.inserer(description.singulier, QVariant::fromValue(item));
        reponse.corps = ecrireJson(QVariant::fromValue(enveloppe));
    }
    return reponse;
}

ReponseDouble DoubleBoutique::supprimerElements(const RequeteRecue& requete, const DescriptionRessource& description,
                                                const QStringList& segments, bool json)
{
    // /api/<resource>/7, or /api/<resource>?id=[7,8]
    QStringList demandes;
    if (segments.size() > 1) {
        // An id in the path takes precedence; the id parameter isn't read then.
        demandes = {segments.value(1)};
    } else {
        static const QRegularExpression separateurs(QStringLiteral("[,|]"));
        // "[7,8]" and "7|8" both give 7 and 8; the brackets are optional and empty pieces are
        // dropped.
        QString liste = requete.parametre(QStringLiteral("id"));
        liste.remove(u'[').remove(u']');
        demandes = liste.split(separateurs, Qt::SkipEmptyParts);
    }
    QMap<qint64, ElementDoubleBoutique>& elements = _elements[description.nom];
    QList<qint64> ids;
    QStringList absents;
    for (const QString& demande : std::as_const(demandes)) {
        bool ok = false;
        // Something that is not a number counts as absent. With 7 stored, "[7,x]" answers 404
        // naming x, and 7 stays.
        const qint64 id = demande.toLongLong(&ok);
        if (ok && elements.contains(id))
            ids.append(id);
        else
            absents.append(demande);
    }
    // Every id is checked first: one unknown, nothing is deleted.
    if (demandes.isEmpty() || !absents.isEmpty())
        return erreurWebserviceDouble(
            404, {{87, QStringLiteral("Id(s) not exists: ") + absents.join(QStringLiteral(", "))}}, json);
    // An id given twice is harmless, since the second removal finds nothing.
    for (const qint64 id : std::as_const(ids))
        elements.remove(id);
    // This failure comes after the removal: the client receives a 500 with an empty body although
    // the items are already gone.
    if (description.suppressionGroupeZeroEnEchec && requete.parametre(QStringLiteral("id_shop_group")) == QLatin1String("0"))
        return ReponseDouble{500, {{QByteArray("Content-Type"), QByteArray("text/html")}}, {}};
    return ReponseDouble{200, entetesWebserviceDouble(json), {}};
}

// --- Images ---

qint64 DoubleBoutique::ajouterImage(const QString& ressource, qint64 idElement, const QByteArray& octets)
{
    // A single counter serves all resources, so an image id is never given twice, even after a
    // deletion. The bytes are stored as given, without a format check.
    const qint64 id = ++_dernierIdImage;
    _images[ressource][idElement].insert(id, octets);
    return id;
}

QMap<qint64, QByteArray> DoubleBoutique::images(const QString& ressource, qint64 idElement) const
{
    // A copy, ordered by image id, and empty for an unknown resource or item; looking doesn't
    // create an entry.
    return _images.value(ressource).value(idElement);
}

// The shop lists an item's images in its "images" association, when it has one.
static void listerImagesDouble(ElementDoubleBoutique& element, const DescriptionRessource& description,
                               const QMap<qint64, QByteArray>& images)
{
    // An item whose resource describes no such association is left unchanged.
    const bool associee = std::any_of(description.associations.begin(), description.associations.end(),
                                      [](const AssociationRessource& a) { return a.nom == QLatin1String("images"); });
    if (!associee)
        return;
    QVariantList liste;
    // The list is rebuilt whole, in ascending order of id. These ids are integers, whereas entries
    // written through XML hold texts.
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), it.key()}}));
    element.associations.inserer(QStringLiteral("images"), liste);
}

// Resolves the resource, the item and the optional image id first, then branches into deletion,
// replacement and addition. How many images an item may hold comes from the description and
// changes the rules of each branch.
ReponseDouble DoubleBoutique::traiterImage(const RequeteRecue& requete, const QString& methode,
                                           const QStringList& segments, bool json)
{
    // images/<resource>/<id>[/<image id>]
    const auto description = _descriptions.constFind(segments.value(1));
    if (description == _descriptions.constEnd() || description->images == ImagesRessource::aucune)
        return erreurWebserviceDouble(
            400, {{27, QStringLiteral("Resource of type \"images/%1\" does not exists").arg(segments.value(1))}}, json);
    bool ok = false;
    // A missing segment reads as an empty text, which fails the conversion and gets the same error
    // as an unknown item.
    const qint64 idElement = segments.value(2).toLongLong(&ok);
    // This check must come before the operator[] accesses below, which would otherwise create an
    // entry for an item that doesn't exist.
    if (!ok || !element(description->nom, idElement))
        return erreurWebserviceDouble(
            400, {{76, QStringLiteral("%1 (%2) does not exist").arg(description->classe, segments.value(2))}}, json);
    const bool plusieurs = description->images == ImagesRessource::plusieurs;
    // A reference, so the insertions and removals below act on the stored images directly.
    QMap<qint64, QByteArray>& images = _images[description->nom][idElement];
    std::optional<qint64> idImage;
    if (segments.size() > 3) {
        // An image id in the path must belong to this very item, whatever the method.
        const qint64 lu = segments.value(3).toLongLong(&ok);
        if (ok && images.contains(lu))
            idImage = lu;
        else
            return erreurWebserviceDouble(400, {{60, QStringLiteral("Invalid image id")}}, json);
    }

    if (methode == QLatin1String("DELETE")) {
        // Where an item can hold several images, a deletion must name one; otherwise the single
        // image needs no id.
        if (images.isEmpty() || (plusieurs && !idImage))
            return erreurWebserviceDouble(500, {{61, QStringLiteral("This image does not exist on disk")}}, json);
        if (idImage)
            images.remove(*idImage);
        else
            images.clear();
        // Called after the removal so that the association lists what remains.
        listerImagesDouble(_elements[description->nom][idElement], *description, images);
        return ReponseDouble{200, entetesWebserviceDouble(json), {}};
    }

    // The method may also come as a form field: the shop reads it from the whole request.
    const FormulaireRecuDouble formulaire = lireFormulaireDouble(requete);
    // A POST whose ps_method field says PUT, in any case, counts as a replacement.
    const bool remplacement = methode == QLatin1String("PUT") ||
                              (methode == QLatin1String("POST") &&
                               formulaire.champs.value(QStringLiteral("ps_method")).toUpper() == QLatin1String("PUT"));
    if (!remplacement && methode != QLatin1String("POST"))
        return erreurWebserviceDouble(405, {{25, QStringLiteral("Method %1 is not allowed for images").arg(methode)}},
                                      json);
    // The part must be named "image" and carry a filename; a plain text field of that name isn't
    // found here.
    const auto fichier = formulaire.fichiers.constFind(QStringLiteral("image"));
    if (fichier == formulaire.fichiers.constEnd())
        return erreurWebserviceDouble(
            400, {{76, QStringLiteral("Please set an \"image\" parameter with image data for value")}}, json);
    const QByteArray octets = fichier->second;
    // File name endings, used for additions. Replacements compare the format found in the bytes
    // with the next list, where "jpg" and "jpe" have no place because the reader says "jpeg".
    static const QStringList extensions = {"gif", "jpg", "jpeg", "jpe", "png", "webp"};
    static const QList<QByteArray> formats = {"gif", "jpeg", "png", "webp"};
    if (remplacement) {
        // The file name plays no part in a replacement; only the bytes are judged.
        if (!formats.contains(formatImageDouble(octets)))
            return erreurWebserviceDouble(
                400,
                {{73, QStringLiteral("This type of image format is not recognized, allowed formats are: image/gif, "
                                     "image/jpg, image/jpeg, image/pjpeg, image/png, image/x-png")}},
                json);
        if (plusieurs && !idImage)
            return erreurWebserviceDouble(400, {{60, QStringLiteral("Invalid image id")}}, json);
        // A single image is replaced by emptying the map first, otherwise a new id would leave two
        // images side by side.
        if (!plusieurs)
            images.clear();
        // A named image keeps its id; without a name, the bytes get a fresh one.
        images.insert(idImage ? *idImage : ++_dernierIdImage, octets);
        return octetsImageDouble(octets);
    }

    // Takes what follows the last dot: "photo.HD.PNG" gives "png". A name without a dot would come
    // back whole, so a file called just "png" needs the separate test for a dot.
    const QString extension = fichier->first.section(u'.', -1).toLower();
    // Here the image is really decoded, a stricter test than the format check of a replacement.
    if (!fichier->first.contains(u'.') || !extensions.contains(extension) || QImage::fromData(octets).isNull())
        return erreurWebserviceDouble(
            400,
            {{76, QStringLiteral(
                      "Image upload error : Image format not recognized, allowed formats are: .gif, .jpg, .png")}},
            json);
    if (!plusieurs && !images.isEmpty())
        return erreurWebserviceDouble(
            400, {{65, QStringLiteral("This image already exists. To modify it, please use the PUT method")}}, json);
    const qint64 nouvelle = ++_dernierIdImage;
    images.insert(nouvelle, octets);
    listerImagesDouble(_elements[description->nom][idElement], *description, images);
    if (!plusieurs)
        return octetsImageDouble(octets);

    // This answer is XML even when the request asked for JSON, hence the fixed false.
    ReponseDouble reponse{200, entetesWebserviceDouble(false), {}};
    QXmlStreamWriter xml(&reponse.corps);
    ouvrirDocumentXmlDouble(xml);
    xml.writeStartElement(QStringLiteral("image"));
    ecrireCdataDouble(xml, QStringLiteral("id"), QString::number(nouvelle));
    ecrireCdataDouble(xml, QStringLiteral("id_") + description->singulier, QString::number(idElement));
    // Counted after the insertion: the third image gets position 3.
    ecrireCdataDouble(xml, QStringLiteral("position"), QString::number(images.size()));
    // Only an image that is alone after its insertion is the cover; later ones carry an empty
    // element.
    ecrireCdataDouble(xml, QStringLiteral("cover"), images.size() == 1 ? QStringLiteral("1") : QString());
    xml.writeStartElement(QStringLiteral("legend"));
    for (const qint64 langue : std::as_const(_langues)) {
        xml.writeStartElement(QStringLiteral("language"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(langue));
        xml.writeCDATA(QString());
        xml.writeEndElement();
    }
    // Closes the legend, then the image, so that the content element becomes the image's sibling
    // under the root.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("content"));
    xml.writeAttribute(QStringLiteral("encode"), QStringLiteral("base64"));
    xml.writeCDATA(QString::fromLatin1(octets.toBase64()));
    xml.writeEndElement();
    // Also closes the root that ouvrirDocumentXmlDouble left open.
    xml.writeEndDocument();
    return reponse;
}

} // namespace tests
