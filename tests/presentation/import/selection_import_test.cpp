// The import dialog's first step, driven as a user drives it: a file dropped or chosen, the
// language mode, the mapping of the columns, the shops of the header, the sample files, and
// what closes the dialog.
#include "presentation/import/fixture_import.h"

#include "presentation/widgets/dialogs/modele_mapping_import.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "services/utils/analyse_fichier_import.h"
#include "services/utils/ecriture_export.h"
#include "services/utils/service_export.h"

#include <QFileInfo>
#include <QLocale>
#include <QScrollArea>
#include <QToolButton>

namespace tests {
namespace {

class SelectionImportTest : public ImportTest {};

QByteArray lireTout(const QString& chemin)
{
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST_F(SelectionImportTest, UnFichierDeposeMontreSonPanneauEtLeMappingPropose)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    const QString catalogue = ecrire(QStringLiteral("catalogue.CSV"),
                                     csv({"ID,Nom,Description,Colonne libre", "3,Maison Dubreuil,Art de la table,x",
                                          "4,Atelier Morel,Bois,y"}));
    const QString autre = ecrire(QStringLiteral("autre.csv"), csv({"Name *", "Verrerie Caron"}));
    ZoneDepotImport* zone = dialogue->findChild<ZoneDepotImport*>();
    ASSERT_NE(zone, nullptr);
    // Three files at once: only the first is read.
    deposerFichiers(zone, {catalogue, autre, dossier.filePath(QStringLiteral("notes.txt"))});
    ASSERT_TRUE(attendreQue([&] { return vueMapping() && vueMapping()->model()->rowCount() == 4; }));
    EXPECT_EQ(dialogue->findChild<QLabel*>(QStringLiteral("nomFichierImport"))->toolTip(), "catalogue.CSV");
    EXPECT_EQ(texte("resumeFichierImport"), "2 lignes, 4 colonnes");
    EXPECT_EQ(champDe("ID"), "ID");
    EXPECT_EQ(champDe("Nom"), "Name *");
    EXPECT_EQ(champDe("Description"), "Description");
    EXPECT_EQ(champDe("Colonne libre"), traduire("import.ignorer"));
    // The required label's star, and the first row's cells beside the fields.
    const QAbstractItemModel* modele = vueMapping()->model();
    EXPECT_FALSE(modele->index(0, 0).data(ModeleMappingImport::roleObligatoire).toBool());
    EXPECT_TRUE(modele->index(1, 0).data(ModeleMappingImport::roleObligatoire).toBool());
    EXPECT_FALSE(modele->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(modele->index(1, 2).data().toString(), "Maison Dubreuil");
    EXPECT_EQ(texte(DialogImport::nomLigneApercu), "Ligne 1 sur 2");
    QTest::mouseClick(dialogue->findChild<QToolButton*>(QLatin1String(DialogImport::nomLigneSuivante)), Qt::LeftButton);
    EXPECT_EQ(modele->index(1, 2).data().toString(), "Atelier Morel");
    EXPECT_FALSE(dialogue->findChild<QToolButton*>(QLatin1String(DialogImport::nomLigneSuivante))->isEnabled());
    EXPECT_TRUE(principal()->isEnabled());
}

TEST_F(SelectionImportTest, UnFichierRefuseLaisseLeDialogueCommeIlEtait)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    const QString notes = ecrire(QStringLiteral("notes.txt"), "Name *\nA\n");
    deposerFichiers(dialogue->findChild<ZoneDepotImport*>(), {notes});
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("commun.drag_drop.erreur_format_fichier"); }));
    EXPECT_NE(dialogue->findChild<ZoneDepotImport*>(), nullptr);

    // Not a zip, not a legacy workbook: both spreadsheet readers refuse it.
    const QString faux = ecrire(QStringLiteral("faux.xls"), "ceci n'est pas un classeur");
    deposerFichiers(dialogue->findChild<ZoneDepotImport*>(), {faux});
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("import.suggestion_csv"); }, 8000));
    EXPECT_NE(dialogue->findChild<ZoneDepotImport*>(), nullptr);
    EXPECT_FALSE(principal()->isEnabled());
}

// Files the reader refuses tell why in the dialog, in the user's language, and the dialog takes
// the next file; a file that took the program down (a deeply nested text, a workbook that made
// the legacy library crash) is one of them. A file over the size bound (sparse here, so nothing big is written) is refused
// before it is read: reading it whole would take far longer than the wait.
TEST_F(SelectionImportTest, UnFichierIlliblePourLeLecteurDitPourquoi)
{
    // Each reason stays a few default durations: shortened, so that the next one shows soon.
    HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(200));
    ASSERT_NE(ouvrirDialogue(), nullptr);
    const auto creux = [this](const QString& nom, const QByteArray& debut) {
        const QString chemin = ecrire(nom, debut);
        QFile f(chemin);
        EXPECT_TRUE(f.resize(AnalyseFichierImport::tailleFichierMax + 1));
        return chemin;
    };
    const QString exemples = QStringLiteral(QUORBELIN_SOURCE_DIR "/tests/support/fixtures/import/");
    const auto trop = [](const char* fichier) {
        return traduire("import.fichier_trop_volumineux", {{"fichier", fichier}, {"taille", 181}, {"limite", 180}});
    };
    struct Cas {
        QString chemin;
        QString message;
    };
    const QList<Cas> cas{
        {ecrire(QStringLiteral("latin1.csv"), "Nom,Prix\nCaf\xe9,3\n"),
         traduire("import.csv_non_utf8", {{"fichier", "latin1.csv"}})},
        {ecrire(QStringLiteral("unicode.csv"), QByteArray("\xFF\xFE", 2) + QByteArray("N\0o\0m\0\n\0A\0\n\0", 12)),
         traduire("import.csv_non_utf8", {{"fichier", "unicode.csv"}})},
        {creux(QStringLiteral("enorme.csv"), "Nom\nA\n"), trop("enorme.csv")},
        // Not the advice to save it as CSV: that would only make it bigger.
        {creux(QStringLiteral("enorme.xlsx"), "PK\x03\x04"), trop("enorme.xlsx")},
        // A shared string nested 100,000 elements deep overflowed the reader's stack.
        {ecrire(QStringLiteral("imbrique.xlsx"), lireTout(exemples + "texte_imbrique.xlsx")),
         traduire("import.texte_trop_imbrique", {{"fichier", "imbrique.xlsx"}, {"limite", 64}})},
        // One byte of a LibreOffice workbook changed made the legacy library crash the program.
        {ecrire(QStringLiteral("endommage.xls"), lireTout(exemples + "chaines_option_trompeuse.xls")),
         traduire("import.suggestion_csv")},
        {ecrire(QStringLiteral("large.csv"), QByteArray("a,").repeated(20000) + "\n1\n"),
         traduire("import.colonnes_trop_nombreuses", {{"fichier", "large.csv"}, {"limite", QLocale().toString(16384)}})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemin.toStdString());
        deposerFichiers(dialogue->findChild<ZoneDepotImport*>(), {c.chemin});
        EXPECT_TRUE(attendreQue([&] { return snackBar() == c.message; }, 8000)) << snackBar().toStdString();
        EXPECT_NE(dialogue->findChild<ZoneDepotImport*>(), nullptr);
        EXPECT_FALSE(principal()->isEnabled());
    }
    EXPECT_TRUE(trop("x").contains("180 Mo"));
    ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv({"Name *", "Verrerie Caron"}))));
    EXPECT_TRUE(principal()->isEnabled());
}

// A file with nothing to import says so in the dialog, which then takes the next file.
TEST_F(SelectionImportTest, UnFichierSansDonneesLeDit)
{
    HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(200));
    ASSERT_NE(ouvrirDialogue(), nullptr);
    struct Cas {
        QString nom;
        QByteArray contenu;
        QString cle;
    };
    const QList<Cas> cas{
        {QStringLiteral("vide.csv"), QByteArray(), QStringLiteral("import.fichier_vide")},
        {QStringLiteral("bom.csv"), QByteArray("\xEF\xBB\xBF"), QStringLiteral("import.fichier_vide")},
        {QStringLiteral("vide.xlsx"), EcritureExport::classeurExcel({}, {}), QStringLiteral("import.fichier_vide")},
        {QStringLiteral("sans_entetes.xlsx"), EcritureExport::classeurExcel({"", ""}, {{"Tasse", "3"}}),
         QStringLiteral("import.entetes_vides")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        deposerFichiers(dialogue->findChild<ZoneDepotImport*>(), {ecrire(c.nom, c.contenu)});
        EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire(c.cle); }, 8000)) << snackBar().toStdString();
        EXPECT_NE(dialogue->findChild<ZoneDepotImport*>(), nullptr);
        EXPECT_FALSE(principal()->isEnabled());
        // Gone before the next file, so that each message is its own.
        EXPECT_TRUE(attendreQue([&] { return snackBar().isEmpty(); }, 8000));
    }
    ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv({"Name *", "Verrerie Caron"}))));
    EXPECT_TRUE(principal()->isEnabled());
}

// The widest sheet a workbook holds (16,384 columns) shows its mapping, and a field is chosen
// by the keyboard alone: the table reached by Tab, its last row by Ctrl+End, the list opened by
// Enter and an entry taken by Down and Enter.
TEST_F(SelectionImportTest, UnFichierDeSeizeMilleColonnesSeMappeAuClavier)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    QStringList entetes{QStringLiteral("Name *")};
    QStringList valeurs{QStringLiteral("Verrerie Caron")};
    for (int i = 1; i < 16384; ++i) {
        entetes.append(QStringLiteral("C%1").arg(i));
        valeurs.append(QString::number(i));
    }
    ASSERT_TRUE(charger(ecrire(QStringLiteral("large.csv"), EcritureExport::texteCSV(entetes, {valeurs}))));
    QTableView* vue = vueMapping();
    EXPECT_EQ(vue->model()->rowCount(), 16384);
    EXPECT_EQ(champDe("Name *"), "Name *");
    EXPECT_EQ(champDe("C16383"), traduire("import.ignorer"));
    EXPECT_EQ(vue->model()->index(16383, 2).data().toString(), "16383");

    for (int i = 0; i < 20 && QApplication::focusWidget() != vue; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialogue.data(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), vue);
    QTest::keyClick(vue, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(vue->currentIndex().row(), 16383);
    QTest::keyClick(vue, Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return listeChamp() && listeChamp()->view()->isVisible(); }));
    EXPECT_EQ(dialogue->etape(), 0) << "Enter opens the list, not the next step";
    QTest::keyClick(listeChamp()->view(), Qt::Key_Down);
    const QString premier = listeChamp()->itemText(1);
    QTest::keyClick(listeChamp()->view(), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return !listeChamp(); }));
    EXPECT_EQ(champDe("C16383"), premier);
    EXPECT_EQ(dialogue->mapping().valeur(QStringLiteral("C16383")), std::optional<QString>(premier));
    // Escape leaves a list unchanged, and the dialog open.
    QTest::keyClick(vue, Qt::Key_Space);
    ASSERT_TRUE(attendreQue([&] { return listeChamp() && listeChamp()->view()->isVisible(); }));
    QTest::keyClick(listeChamp()->view(), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return !listeChamp(); }));
    EXPECT_EQ(champDe("C16383"), premier);
    EXPECT_TRUE(dialogue->isVisible());
}

TEST_F(SelectionImportTest, LesColonnesParLangueEtLesChoixDuMapping)
{
    contrat.typeEntite = TypeEntiteImport::produits;
    contrat.libelleEntite = traduire(QStringLiteral("commun.produits"));
    ASSERT_NE(ouvrirDialogue(), nullptr);
    ASSERT_TRUE(attendreQue([&] { return dialogue->langues().size() == 3; }));
    // A header with a language code in capitals switches the mode before the mapping is proposed.
    ASSERT_TRUE(charger(ecrire(QStringLiteral("produits.csv"),
                               csv({"Name (FR),Name (EN),Prix,Référence", "Tasse,Cup,12,TAS-1"}))));
    EXPECT_EQ(dialogue->modeLangue(), ModeImportLangue::uneColonneParLangue);
    EXPECT_EQ(champDe("Name (FR)"), "Name * (FR)");
    EXPECT_EQ(champDe("Name (EN)"), "Name * (EN)");
    EXPECT_EQ(champDe("Prix"), "Price tax excluded");

    // A label already used moves to the column that takes it.
    ASSERT_NO_FATAL_FAILURE(choisir("Référence", "Price tax excluded"));
    EXPECT_EQ(champDe("Référence"), "Price tax excluded");
    EXPECT_EQ(champDe("Prix"), traduire("import.ignorer"));

    // Another mode proposes the mapping afresh: the correction by hand is gone.
    QComboBox* mode = dialogue->findChild<QComboBox*>(QLatin1String(DialogImport::nomModeLangue));
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Up);
    EXPECT_EQ(dialogue->modeLangue(), ModeImportLangue::uneSeuleLangue);
    EXPECT_EQ(champDe("Prix"), "Price tax excluded");
    EXPECT_EQ(champDe("Référence"), "Reference #");
    EXPECT_EQ(champDe("Name (FR)"), traduire("import.ignorer"));
}

TEST_F(SelectionImportTest, LesColonnesObligatoiresManquantesFontUnSeulMessage)
{
    contrat.typeEntite = TypeEntiteImport::declinaisons;
    ASSERT_NE(ouvrirDialogue(), nullptr);
    ASSERT_TRUE(charger(ecrire(QStringLiteral("declinaisons.csv"), csv({"Product ID*,Reference", "1,R1"}))));
    QTest::mouseClick(principal(), Qt::LeftButton);
    EXPECT_EQ(texte(DialogImport::nomErreurMapping),
              "Colonnes obligatoires manquantes : Attribute (Name:Type:Position)*, Value (Value:Position)*");
    EXPECT_EQ(dialogue->etape(), 0);
    EXPECT_TRUE(verifies.isEmpty());
    // A new choice clears the message.
    ASSERT_NO_FATAL_FAILURE(choisir("Reference", "Value (Value:Position)*"));
    EXPECT_TRUE(dialogue->findChild<QLabel*>(QLatin1String(DialogImport::nomErreurMapping))->text().isEmpty());
}

TEST_F(SelectionImportTest, LaRegleDesBoutiquesSelonLaMethodeEtLEntite)
{
    struct Cas {
        TypeEntiteImport type;
        QList<int> apres;
        bool avertissement;
    };
    // Products are created through the API in every shop: none can be left out. Brands can.
    for (const Cas& c : {Cas{TypeEntiteImport::produits, {1, 2, 3}, true}, Cas{TypeEntiteImport::marques, {1, 2}, false}}) {
        SCOPED_TRACE(nomValeur(c.type).toStdString());
        contrat.typeEntite = c.type;
        ASSERT_NE(ouvrirDialogue(), nullptr);
        auto* selecteurBoutiques = dialogue->findChild<SelecteurBoutiquePopup*>();
        ASSERT_NE(selecteurBoutiques, nullptr);
        // Without a stored selection the selector starts with every shop.
        ASSERT_TRUE(attendreQue([&] { return dialogue->boutiquesIds() == QList<int>{1, 2, 3}; }));
        // The fifth entry: "all shops", a divider, then shops 1, 2 and 3.
        choisirALaSouris(selecteurBoutiques->face(), 4);
        EXPECT_EQ(dialogue->boutiquesIds(), c.apres);
        if (c.avertissement) {
            EXPECT_EQ(snackBar(), traduire("erreurs.limitation_api_creation_boutique"));
            patienter(std::chrono::milliseconds(2500));
            EXPECT_EQ(snackBar(), traduire("erreurs.limitation_api_creation_boutique")) << "shown for 4 s";
        } else {
            EXPECT_NE(snackBar(), traduire("erreurs.limitation_api_creation_boutique"));
        }
        delete dialogue;
    }
}

TEST_F(SelectionImportTest, EchapFermeAvantLeFichierSeulementEtJamaisLaPage)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    QTest::keyClick(dialogue, Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return page->resultats.size() == 1; }));
    EXPECT_EQ(page->resultats, QList<bool>{false});
    EXPECT_FALSE(page->fermeeParEchap);

    ASSERT_NE(ouvrirDialogue(), nullptr);
    ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv({"Name *", "A"}))));
    QTest::keyClick(dialogue, Qt::Key_Escape);
    QTest::keyClick(vueMapping(), Qt::Key_Escape);
    patienter(std::chrono::milliseconds(100));
    EXPECT_TRUE(dialogue->isVisible());
    EXPECT_TRUE(page->resultats.isEmpty());
    EXPECT_FALSE(page->fermeeParEchap);
    // The buttons still close it.
    QTest::mouseClick(bouton(DialogImport::nomBoutonAnnuler), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return page->resultats.size() == 1; }));
    EXPECT_FALSE(page->fermeeParEchap);
}

TEST_F(SelectionImportTest, UnClicHorsDuDialogueLeFermeAvantLeFichierSeulement)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    QTest::mouseClick(racine->centralWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(attendreQue([&] { return page->resultats.size() == 1; }, 2000));
    EXPECT_EQ(page->resultats, QList<bool>{false});

    ASSERT_NE(ouvrirDialogue(), nullptr);
    ASSERT_TRUE(charger(ecrire(QStringLiteral("marques.csv"), csv({"Name *", "A"}))));
    QTest::mouseClick(racine->centralWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    patienter(std::chrono::milliseconds(100));
    EXPECT_TRUE(dialogue->isVisible());
}

// The category export dropped back: a file whose texts name no language opens in the dialog's
// language (copying one text over every language is the user's choice), and each of its
// columns takes its own label.
TEST_F(SelectionImportTest, LExportDesCategoriesSeMappeColonneParColonneDansLaLangueDuDialogue)
{
    contrat.typeEntite = TypeEntiteImport::categories;
    ASSERT_NE(ouvrirDialogue(), nullptr);
    ASSERT_TRUE(attendreQue([&] { return dialogue->langues().size() == 3; }));
    const QStringList entetes = ServiceExport::pourCategories(1, std::nullopt).entetes();
    const QStringList valeurs{"7", "1", "Cuisine", "2", "0", "Tout pour cuisiner", "Cuisine", "cuisine, pots",
                              "La cuisine", "cuisine", "", "3"};
    ASSERT_EQ(valeurs.size(), entetes.size());
    ASSERT_TRUE(charger(ecrire(QStringLiteral("categories.csv"), EcritureExport::texteCSV(entetes, {valeurs}))));
    EXPECT_EQ(dialogue->modeLangue(), ModeImportLangue::uneSeuleLangue);
    for (const QString& entete : entetes) {
        EXPECT_NE(champDe(entete), "<absent>") << entete.toStdString();
        EXPECT_NE(champDe(entete), traduire("import.ignorer")) << entete.toStdString();
    }
}

TEST_F(SelectionImportTest, LExempleDesMarquesEnregistreSeRelitEtSeMappeEnEntier)
{
    ASSERT_NE(ouvrirDialogue(), nullptr);
    selecteur->enregistrement = dossier.filePath(QStringLiteral("choisi.xlsx"));
    QTest::mouseClick(bouton(DialogImport::nomBoutonExemple), Qt::LeftButton);
    QDialog* choixFormat = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (choixFormat = dialogue->findChild<QDialog*>(QStringLiteral("choixFormatExemple"))); }));
    // The second entry, by keyboard: Tab from the first to it, Space.
    ASSERT_EQ(choixFormat->focusWidget()->objectName(), "format_csv");
    QTest::keyClick(choixFormat->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(choixFormat->focusWidget()->objectName(), "format_xlsx");
    QTest::keyClick(choixFormat->focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(attendreQue([&] { return snackBar().contains("brands_import.xlsx"); }));
    EXPECT_EQ(selecteur->nomsProposes, QStringList{"brands_import.xlsx"});
    EXPECT_EQ(selecteur->extensionsDemandees, QStringList{"xlsx"});
    EXPECT_EQ(snackBar(), "Fichier d'exemple enregistré : brands_import.xlsx");

    ServiceImport lecture(env.debug, selecteur, obtenirInstance<QSettings>());
    const std::optional<ResultatParsingImport> relu = attendre(lecture.parserFichierDepuisChemin(*selecteur->enregistrement));
    ASSERT_TRUE(relu);
    EXPECT_GE(relu->nombreLignes, 2);
    const ConfigMappingEntite config = HelperImportMapping::obtenirConfig(TypeEntiteImport::marques);
    const MappingColonnes mapping = HelperImportMapping::autoDetecterMapping(relu->colonnes, config, {}, false);
    EXPECT_EQ(relu->colonnes, config.champs.cles());
    for (const auto& [colonne, label] : mapping)
        EXPECT_EQ(label, std::optional<QString>(colonne));
}

TEST_F(SelectionImportTest, ChaqueExempleSeLitEtChaqueLigneEstValide)
{
    for (const TypeEntiteImport type : valeursEnum<TypeEntiteImport>()) {
        const ConfigMappingEntite config = HelperImportMapping::obtenirConfig(type);
        for (const QString extension : {QStringLiteral("csv"), QStringLiteral("xlsx")}) {
            QString nom = config.fichierExemple;
            nom.replace(QStringLiteral(".csv"), QLatin1Char('.') + extension);
            SCOPED_TRACE(nom.toStdString());
            QFile ressource(QStringLiteral(":/assets/samples/") + nom);
            ASSERT_TRUE(ressource.open(QIODevice::ReadOnly));
            const QString copie = ecrire(nom, ressource.readAll());
            ServiceImport lecture(env.debug, selecteur, obtenirInstance<QSettings>());
            const std::optional<ResultatParsingImport> lu = attendre(lecture.parserFichierDepuisChemin(copie));
            ASSERT_TRUE(lu);
            EXPECT_GE(lu->nombreLignes, 3);
            const MappingColonnes mapping = HelperImportMapping::autoDetecterMapping(lu->colonnes, config, {}, false);
            for (const auto& [colonne, label] : mapping)
                EXPECT_EQ(label, std::optional<QString>(colonne)) << "every column is one of the layout's";
            for (const LigneFichierImport& ligne : lu->lignes) {
                const ResultatValidationLigne validation = HelperImportMapping::validerLigne(ligne, mapping, config);
                EXPECT_TRUE(validation.estValide && validation.erreursType.isEmpty())
                    << validation.champsManquants.join(", ").toStdString() << validation.erreursType.join(", ").toStdString();
            }
        }
    }
}

} // namespace
} // namespace tests
