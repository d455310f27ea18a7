/*
 * Pins the names, text forms and lookups of the configuration enums. Tables of expected values go
 * through the templates that list, print and read back the enumerators, then through the functions
 * that attach a code, label, flag or translation key to a language or menu section. The tests
 * share no state. The last one reaches the disk, since it loads the flag images from the source
 * tree.
 */
#include "config/enumerations.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(Enumerations, NomsDansLOrdreDeclare)
{
    // List equality covers order as well as content, so swapping two names fails here. The
    // parentheses around the braced list keep its commas from splitting the macro arguments.
    EXPECT_EQ(InfoEnum<EtatConnexion>::noms(),
              (QList<QString>{"deconnecte", "connexionEnCours", "connecte", "erreurConnexion", "connexionPerdue"}));
    EXPECT_EQ(InfoEnum<NiveauDebug>::noms(),
              (QList<QString>{"info", "succes", "avertissement", "erreur", "critique", "debug"}));
    EXPECT_EQ(InfoEnum<LangueSupporte>::noms(), (QList<QString>{"francais", "anglais", "espagnol"}));
    EXPECT_EQ(InfoEnum<SectionMenu>::noms(),
              (QList<QString>{"serveurs", "configuration", "marques", "fournisseurs", "categories", "produits",
                              "attributs", "caracteristiques", "listeAttente"}));

    const QList<TypeOperation> operations = valeursEnum<TypeOperation>();
    // Asserted rather than expected, because at(28) and at(29) below would be out of bounds on a
    // shorter list.
    ASSERT_EQ(operations.size(), 33);
    EXPECT_EQ(nomValeur(operations.first()), "recupererCategories");
    EXPECT_EQ(nomValeur(operations.at(4)), "recupererProduits");
    EXPECT_EQ(nomValeur(operations.at(28)), "recupererCommandes");
    EXPECT_EQ(nomValeur(operations.at(29)), "modifierCommande");
    EXPECT_EQ(nomValeur(operations.last()), "legendesImages");
    // listeAttente is the ninth name in the list above, hence 8 when counting from zero.
    EXPECT_EQ(static_cast<int>(SectionMenu::listeAttente), 8);
}

TEST(Enumerations, FormeTexte)
{
    EXPECT_EQ(texteEnum(TypeApi::adminApi), "TypeApi.adminApi");
    EXPECT_EQ(texteEnum(EtatConnexion::deconnecte), "EtatConnexion.deconnecte");
    EXPECT_EQ(texteEnum(NiveauDebug::succes), "NiveauDebug.succes");
    EXPECT_EQ(texteEnum(TypeOperation::legendesImages), "TypeOperation.legendesImages");
}

TEST(Enumerations, LectureDUnNomStocke)
{
    struct Cas {
        QVariant stocke;
        ModeConnexion attendu;
    };
    // Matching is exact, case included: "BDDSEUL" falls back to the default just as an unknown
    // name, an empty text, an invalid variant and a null string do.
    const std::vector<Cas> cas = {
        {QVariant("bddSeul"), ModeConnexion::bddSeul},
        {QVariant("apiSeul"), ModeConnexion::apiSeul},
        {QVariant("inconnu"), ModeConnexion::apiEtBdd},
        {QVariant("BDDSEUL"), ModeConnexion::apiEtBdd},
        {QVariant(""), ModeConnexion::apiEtBdd},
        {QVariant(), ModeConnexion::apiEtBdd},
        {QVariant(QMetaType::fromType<QString>()), ModeConnexion::apiEtBdd},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stocke.toString().toStdString());
        EXPECT_EQ(lireEnum(c.stocke, ModeConnexion::apiEtBdd), c.attendu);
    }
    // Without a default to fall back on, an unknown name gives no value and the caller has to
    // decide.
    EXPECT_FALSE(enumDepuisNom<StatutSynchronisation>("termine").has_value());
    EXPECT_EQ(enumDepuisNom<StatutSynchronisation>("echec"), StatutSynchronisation::echec);
}

TEST(Enumerations, LangueDepuisCode)
{
    struct Cas {
        QString code;
        LangueSupporte attendu;
    };
    // French is the fallback, for an unlisted code as well as for an empty one or "EN" in
    // capitals.
    const std::vector<Cas> cas = {
        {"fr", LangueSupporte::francais}, {"en", LangueSupporte::anglais}, {"es", LangueSupporte::espagnol},
        {"de", LangueSupporte::francais}, {"", LangueSupporte::francais},  {"EN", LangueSupporte::francais},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(langueDepuisCode(c.code), c.attendu);
    }
    const DonneesLangue espagnol = donneesLangue(LangueSupporte::espagnol);
    EXPECT_EQ(espagnol.code, "es");
    EXPECT_EQ(espagnol.libelle, "Español");
    EXPECT_EQ(espagnol.drapeau, "assets/images/drapeaux/drapeau_es.png");
    EXPECT_EQ(cleLibelleSection(SectionMenu::attributs), "commun.colonnes.attributs");
    EXPECT_EQ(cleLibelleSection(SectionMenu::listeAttente), "menu.synchronisation");
}

TEST(Enumerations, DrapeauxDesLangues)
{
    // Looping over the enum itself brings a newly added language under this check. isNull is true
    // for a missing file and also for one Qt cannot decode.
    for (LangueSupporte langue : valeursEnum<LangueSupporte>()) {
        const QString chemin = QStringLiteral(QUORBELIN_SOURCE_DIR "/") + donneesLangue(langue).drapeau;
        SCOPED_TRACE(chemin.toStdString());
        EXPECT_FALSE(QImage(chemin).isNull());
    }
}

} // namespace
