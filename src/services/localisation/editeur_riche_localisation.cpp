/*
 * Builds the editor's French and Spanish text sets from one table and keeps the set in use in a
 * single shared slot. Loading a locale reduces it to its language code, creates the matching set,
 * puts it in the slot and also returns it. Lookups then go through the current set, whose map is
 * keyed by the English text. Following the interface language means one load at once and another
 * at each change signalled by Traductions.
 */
#include "services/localisation/editeur_riche_localisation.h"

#include "plateforme/traductions.h"

#include <array>

namespace {

// One row holds the same text in the three languages, as UTF-8 literals. The English one is the
// lookup key, so it must match exactly, capitals included, what the editor passes to texte;
// otherwise the English text is shown.
struct TexteEditeur {
    const char* anglais;
    const char* francais;
    const char* espagnol;
};

// The texts French and Spanish replace.
constexpr std::array<TexteEditeur, 42> textesTraduits{{
    {"Text", "Texte", "Texto"},
    {"H1", "Titre 1", "Título 1"},
    {"H2", "Titre 2", "Título 2"},
    {"H3", "Titre 3", "Título 3"},
    {"Image", "Image", "Imagen"},
    {"Bulleted List", "Liste à puces", "Lista con viñetas"},
    {"Numbered List", "Liste numérotée", "Lista numerada"},
    {"Checkbox", "Case à cocher", "Casilla de verificación"},
    {"Quote", "Citation", "Cita"},
    {"Divider", "Séparateur", "Separador"},
    {"Table", "Tableau", "Tabla"},
    {"Enter a / to insert a block, or start typing", "Tapez / pour insérer un bloc, ou commencez à écrire",
     "Escriba / para insertar un bloque, o empiece a escribir"},
    {"List item", "Élément de liste", "Elemento de lista"},
    {"To-do", "À faire", "Tarea"},
    {"Add your link", "Ajouter votre lien", "Añadir enlace"},
    {"URL", "URL", "URL"},
    {"Incorrect Link", "Lien incorrect", "Enlace incorrecto"},
    {"Open link", "Ouvrir le lien", "Abrir enlace"},
    {"Copy link", "Copier le lien", "Copiar enlace"},
    {"Remove link", "Supprimer le lien", "Eliminar enlace"},
    {"Upload", "Téléverser", "Subir"},
    {"Choose an image", "Choisir une image", "Elegir una imagen"},
    {"Loading", "Chargement", "Cargando"},
    {"Could not load the image", "Impossible de charger l'image", "No se pudo cargar la imagen"},
    {"Add before", "Ajouter avant", "Añadir antes"},
    {"Add after", "Ajouter après", "Añadir después"},
    {"Remove", "Supprimer", "Eliminar"},
    {"Duplicate", "Dupliquer", "Duplicar"},
    {"Background Color", "Couleur de fond", "Color de fondo"},
    {"Clear Content", "Effacer le contenu", "Borrar contenido"},
    {"Highlight Color", "Couleur de surlignage", "Color de resaltado"},
    {"Gray background", "Fond gris", "Fondo gris"},
    {"Brown background", "Fond marron", "Fondo marrón"},
    {"Yellow background", "Fond jaune", "Fondo amarillo"},
    {"Green background", "Fond vert", "Fondo verde"},
    {"Blue background", "Fond bleu", "Fondo azul"},
    {"Purple background", "Fond violet", "Fondo púrpura"},
    {"Pink background", "Fond rose", "Fondo rosa"},
    {"Red background", "Fond rouge", "Fondo rojo"},
    {"Custom color", "Couleur personnalisée", "Color personalizado"},
    {"Hex value", "Valeur hexadécimale", "Valor hexadecimal"},
    {"Opacity", "Opacité", "Opacidad"},
}};

// Returns the slot itself by reference, so that definirCourante can replace the pointer. The slot
// is created on first use with the base class, whose empty map makes every lookup return its
// English key.
std::shared_ptr<const EditeurRicheLocalisation>& textesCourants()
{
    static std::shared_ptr<const EditeurRicheLocalisation> textes = std::make_shared<EditeurRicheLocalisation>();
    return textes;
}

QString codeLangueEditeur(const QLocale& locale)
{
    // QLocale already maps deprecated codes ("iw", "in", "ji"…) to the current ones.
    return QLocale::languageToCode(locale.language());
}

} // namespace

// The slot's shared pointer owns the object referred to. Do not keep the reference across a load:
// replacing the set destroys the old one unless someone else still holds it.
const EditeurRicheLocalisation& EditeurRicheLocalisation::courante()
{
    return *textesCourants();
}

void EditeurRicheLocalisation::definirCourante(std::shared_ptr<const EditeurRicheLocalisation> textes)
{
    // The pointer must not be null, because courante dereferences it unchecked; load passes a
    // newly made set.
    textesCourants() = std::move(textes);
}

EditeurRicheLocalisationFr::EditeurRicheLocalisationFr()
{
    // The literals hold accented letters, hence the explicit UTF-8 decoding.
    for (const TexteEditeur& t : textesTraduits)
        _textes.insert(QString::fromUtf8(t.anglais), QString::fromUtf8(t.francais));
}

EditeurRicheLocalisationEs::EditeurRicheLocalisationEs()
{
    for (const TexteEditeur& t : textesTraduits)
        _textes.insert(QString::fromUtf8(t.anglais), QString::fromUtf8(t.espagnol));
}

bool EditeurRicheLocalisationDelegate::isSupported(const QLocale& locale) const
{
    const QString code = codeLangueEditeur(locale);
    // Only the language counts, not the region: fr_CA gives "fr" and is supported.
    return code == QLatin1String("fr") || code == QLatin1String("es") || code == QLatin1String("en");
}

std::shared_ptr<const EditeurRicheLocalisation> EditeurRicheLocalisationDelegate::load(const QLocale& locale) const
{
    const QString code = codeLangueEditeur(locale);
    std::shared_ptr<const EditeurRicheLocalisation> textes;
    // Does not consult isSupported: a German locale, for example, gets the base class and so the
    // English texts.
    if (code == QLatin1String("fr"))
        textes = std::make_shared<EditeurRicheLocalisationFr>();
    else if (code == QLatin1String("es"))
        textes = std::make_shared<EditeurRicheLocalisationEs>();
    else
        textes = std::make_shared<EditeurRicheLocalisation>();
    // The slot and the caller share ownership, so the returned set stays valid after a later load.
    EditeurRicheLocalisation::definirCourante(textes);
    return textes;
}

void EditeurRicheLocalisationDelegate::suivreLangueInterface(QObject* contexte)
{
    // The signal reports only changes, so the language already in use has to be loaded here.
    EditeurRicheLocalisationDelegate().load(QLocale(Traductions::instance().langueActuelle()));
    // With contexte as the receiver, Qt drops the connection when that object is destroyed. The
    // lambda captures nothing and makes its own delegate, which holds no state.
    QObject::connect(&Traductions::instance(), &Traductions::langueChangee, contexte,
                     [](const QString& code) { EditeurRicheLocalisationDelegate().load(QLocale(code)); });
}
