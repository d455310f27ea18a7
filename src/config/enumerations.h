#pragma once
// The closed sets of values shared by every subsystem. Each value has a name (stored in the
// local database, profile files and the journal) and a text form "Enumeration.value".
// Readers that meet an unknown or missing name take the owner's default, never an error.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

template <typename E>
struct InfoEnum; // specialised below: nomType and noms (in declaration order)

#define QUORBELIN_ENUM(Type, ...)                                                          \
    enum class Type { __VA_ARGS__ };                                                        \
    template <>                                                                             \
    struct InfoEnum<Type> {                                                                 \
        static constexpr const char* nomType = #Type;                                       \
        static const QList<QString>& noms()                                                 \
        {                                                                                   \
            static const QList<QString> liste = QString::fromLatin1(#__VA_ARGS__)           \
                                                    .remove(QLatin1Char(' '))               \
                                                    .split(QLatin1Char(','));               \
            return liste;                                                                   \
        }                                                                                   \
    };

QUORBELIN_ENUM(EtatConnexion, deconnecte, connexionEnCours, connecte, erreurConnexion, connexionPerdue)
QUORBELIN_ENUM(TypeServeur, prestashop17)
QUORBELIN_ENUM(ModeConnexion, apiSeul, bddSeul, apiEtBdd)
QUORBELIN_ENUM(TypeApi, webservice, adminApi)
QUORBELIN_ENUM(NiveauDebug, info, succes, avertissement, erreur, critique, debug)
QUORBELIN_ENUM(ModeRecuperationDonnees, lazy, full)
QUORBELIN_ENUM(MethodeOperation, api, baseDonnees, apiSeul, bddSeul)
QUORBELIN_ENUM(TypeOperation,
    recupererCategories, ajouterCategorie, modifierCategorie, supprimerCategorie,
    recupererProduits, ajouterProduit, modifierProduit, supprimerProduit,
    recupererMarques, ajouterMarque, modifierMarque, supprimerMarque,
    recupererFournisseurs, ajouterFournisseur, modifierFournisseur, supprimerFournisseur,
    recupererAttributs, ajouterAttribut, modifierAttribut, supprimerAttribut,
    recupererCaracteristiques, ajouterCaracteristique, modifierCaracteristique, supprimerCaracteristique,
    recupererClients, ajouterClient, modifierClient, supprimerClient,
    recupererCommandes, modifierCommande,
    recupererConfiguration, gestionImages, legendesImages)
QUORBELIN_ENUM(TypeModification, creation, modification, suppression)
QUORBELIN_ENUM(TypeEntite, marque, fournisseur, categorie, produit, caracteristiqueGroupe, caracteristiqueValeur,
    attributGroupe, attributValeur, client, commande)
QUORBELIN_ENUM(StatutSynchronisation, enAttente, enCours, synchronise, echec, annule)
QUORBELIN_ENUM(EtatSuppressionLigne, selectionnee, enCours)
QUORBELIN_ENUM(TypeActionMasse, modifierPrix, activerDesactiver, changerCategorie)
QUORBELIN_ENUM(CibleActionMasse, produits, declinaisons, tous)
QUORBELIN_ENUM(TypeModificationPrix, pourcentage, valeurFixe)
QUORBELIN_ENUM(SensModificationPrix, augmenter, diminuer, fixerA)
QUORBELIN_ENUM(ModeSaisiePrixDeclinaison, impact, total)
QUORBELIN_ENUM(ChampCategorie, urlReecrite, metaTitre, metaDescription, metaMotsCles)
QUORBELIN_ENUM(StatutImportLigne, enAttente, enCours, succes, avertissement, erreur)
QUORBELIN_ENUM(TypeSynchronisation, categories, marques, fournisseurs, attributs, caracteristiques, produits,
    configuration, langues, taxes, typesImages, boutiques, adresses, pays)
QUORBELIN_ENUM(ModeImportLangue, toutesLangues, uneSeuleLangue, uneColonneParLangue)
QUORBELIN_ENUM(TypeResultatRecherche, produit, categorie)
QUORBELIN_ENUM(ChoixLangueExport, langueActuelle, toutesLesLangues)
QUORBELIN_ENUM(FormatExport, csv, excel)
QUORBELIN_ENUM(TypeEntiteImport, produits, categories, fournisseurs, marques, declinaisons)
QUORBELIN_ENUM(LangueSupporte, francais, anglais, espagnol)
QUORBELIN_ENUM(SectionMenu, serveurs, configuration, marques, fournisseurs, categories, produits, attributs,
    caracteristiques, listeAttente)

#undef QUORBELIN_ENUM

// Enumeration values as keys of hashed containers (an ordered map keyed by operation).
template <typename E>
    requires requires { InfoEnum<E>::nomType; }
size_t qHash(E valeur, size_t graine = 0) noexcept
{
    return ::qHash(static_cast<int>(valeur), graine);
}

// Every value, in declaration order.
template <typename E>
QList<E> valeursEnum()
{
    QList<E> liste;
    for (qsizetype i = 0; i < InfoEnum<E>::noms().size(); ++i)
        liste.append(static_cast<E>(i));
    return liste;
}

// The value's name ("deconnecte").
template <typename E>
QString nomValeur(E valeur)
{
    return InfoEnum<E>::noms().value(static_cast<qsizetype>(valeur));
}

// The text form ("EtatConnexion.deconnecte").
template <typename E>
QString texteEnum(E valeur)
{
    return QString::fromLatin1(InfoEnum<E>::nomType) + QLatin1Char('.') + nomValeur(valeur);
}

// The value whose name equals the text exactly (case included), or nothing.
template <typename E>
std::optional<E> enumDepuisNom(const QString& nom)
{
    const qsizetype i = InfoEnum<E>::noms().indexOf(nom);
    if (i < 0)
        return std::nullopt;
    return static_cast<E>(i);
}

// Lenient reader for stored names: the owner's default when the value is missing or unknown.
template <typename E>
E lireEnum(const QVariant& valeur, E defaut)
{
    if (!valeur.isValid() || valeur.isNull())
        return defaut;
    return enumDepuisNom<E>(valeur.toString()).value_or(defaut);
}

// Data carried by the interface languages.
struct DonneesLangue {
    QString code;
    QString libelle;
    QString drapeau;
};
DonneesLangue donneesLangue(LangueSupporte langue);
// The supported language whose code is the given one; francais when none matches.
LangueSupporte langueDepuisCode(const QString& code);

// The translation key of a menu section's label.
QString cleLibelleSection(SectionMenu section);
