#pragma once
// The import dialog as a page opens it: a small brand page in the root view whose button opens
// the dialog and whose Escape closes the page (as the pages' handlers do, skipping it while a
// modal dialog is up), over the selectors' frame (three shops, three languages, a connected
// web-service profile), the file reader as the application registers it, and a file chooser
// that answers with the paths the test gives. Files are written in a temporary folder and
// dropped on the dialog as a file manager drops them.
#include "presentation/selecteurs/fixture_selecteurs.h"

#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/zone_depot_import.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/utils/helper_import_entites.h"
#include "services/utils/service_import.h"
#include "support/depot_fichiers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

namespace tests {

// Answers the file dialogs with the paths the test sets, and remembers what it was asked.
class SelecteurFichiersImport : public SelecteurFichiers {
public:
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString titre, QString nomPropose,
                                                                     QStringList extensions) override
    {
        titres.append(titre);
        nomsProposes.append(nomPropose);
        extensionsDemandees = extensions;
        // A copy: QCoro moves what co_return names, and the member would be emptied.
        std::optional<QString> reponse = enregistrement;
        co_return reponse;
    }
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList, std::optional<QString>) override
    {
        std::optional<QString> reponse = ouverture;
        co_return reponse;
    }

    std::optional<QString> ouverture;
    std::optional<QString> enregistrement;
    QStringList titres;
    QStringList nomsProposes;
    QStringList extensionsDemandees;
};

// A page that imports: its button opens the dialog with the contract the test gives; Escape
// closes it unless a modal dialog is up.
class PageImportEssai : public QWidget {
public:
    explicit PageImportEssai(std::function<ContratDialogImport()> contrat) : _contrat(std::move(contrat))
    {
        bouton = new QPushButton(QStringLiteral("Importer"), this);
        connect(bouton, &QPushButton::clicked, this, [this] { demarrerDetache(ouvrir()); });
        qApp->installEventFilter(this);
    }
    ~PageImportEssai() override { qApp->removeEventFilter(this); }

    QCoro::Task<> ouvrir()
    {
        // The dialog's answer may come after the page is gone, as on a real page.
        const QPointer<PageImportEssai> garde(this);
        ContratDialogImport contrat = _contrat();
        const bool resultat = co_await DialogImport::afficher(this, contrat);
        if (garde)
            resultats.append(resultat);
    }

    QPushButton* bouton;
    QList<bool> resultats;
    bool fermeeParEchap = false;

protected:
    bool eventFilter(QObject*, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evenement)->key() == Qt::Key_Escape
            && !QApplication::activeModalWidget() && isVisible()) {
            fermeeParEchap = true;
            return true;
        }
        return false;
    }

private:
    std::function<ContratDialogImport()> _contrat;
};

class ImportTest : public SelecteursTest {
protected:
    void SetUp() override
    {
        SelecteursTest::SetUp();
        remplirCache();
        ASSERT_TRUE(dossier.isValid());
        auto& localisateur = LocalisateurServices::instance();
        selecteur = std::make_shared<SelecteurFichiersImport>();
        localisateur.enregistrerSingleton<SelecteurFichiers>(selecteur);
        localisateur.enregistrerSingleton<QSettings>(
            std::make_shared<QSettings>(dossier.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat));
        localisateur.enregistrerFabrique<ServiceImport>([] {
            return std::make_shared<ServiceImport>(obtenirInstance<ServiceDebug>(), obtenirInstance<SelecteurFichiers>(),
                                                   obtenirInstance<QSettings>());
        });
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(1));
        contrat = ContratDialogImport{
            .typeEntite = TypeEntiteImport::marques,
            .libelleEntite = traduire(QStringLiteral("commun.marques")),
            .onImporterLigne = [this](DonneesImportLigne ligne, bool estMiseAJour) { return importer(ligne, estMiseAJour); },
            .verifierExistence = [this](qint64 id) { return existe(id); },
            .onTermine = [this] { ++terminaisons; }};
    }

    void TearDown() override
    {
        if (page) {
            for (DialogImport* d : page->findChildren<DialogImport*>())
                delete d;
        }
        SelecteursTest::TearDown();
    }

    // The page in the root view and the dialog it opened with `contrat`.
    DialogImport* ouvrirDialogue()
    {
        page = new PageImportEssai([this] { return contrat; });
        ouvrir({page});
        QTest::mouseClick(page->bouton, Qt::LeftButton);
        dialogue = page->findChild<DialogImport*>();
        if (!dialogue || !QTest::qWaitForWindowExposed(dialogue))
            return nullptr;
        dialogue->activateWindow();
        if (!QTest::qWaitForWindowActive(dialogue))
            return nullptr;
        return dialogue;
    }

    // The fake row import: the answers queued by the test, success once they run out.
    QCoro::Task<ResultatImportLigne> importer(DonneesImportLigne ligne, bool estMiseAJour)
    {
        recues.append({ligne, estMiseAJour});
        if (dureeImport.count() > 0)
            co_await QCoro::sleepFor(dureeImport);
        if (reponses.isEmpty())
            co_return ResultatImportLigne::reussi();
        const ResultatImportLigne reponse = reponses.takeFirst();
        co_return reponse;
    }
    QCoro::Task<bool> existe(qint64 id)
    {
        verifies.append(id);
        if (existenceEchoue)
            throw ErreurSimple(QStringLiteral("base indisponible"));
        co_return existants.contains(id);
    }

    QString ecrire(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = dossier.filePath(nom);
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        return chemin;
    }

    // Drops the file and waits for its mapping table.
    bool charger(const QString& chemin)
    {
        ZoneDepotImport* zone = dialogue->findChild<ZoneDepotImport*>();
        if (!zone)
            return false;
        deposerFichiers(zone, {chemin});
        return attendreQue([&] { return vueMapping() && vueMapping()->model()->rowCount() > 0; });
    }

    // The mapping table: a row per column of the file, its header, field and sample cell.
    QTableView* vueMapping() const
    {
        return dialogue ? dialogue->findChild<QTableView*>(QLatin1String(DialogImport::nomTableauMapping)) : nullptr;
    }
    int rangeeDe(const QString& colonne) const
    {
        QTableView* vue = vueMapping();
        for (int r = 0; vue && r < vue->model()->rowCount(); ++r)
            if (vue->model()->index(r, 0).data().toString() == colonne)
                return r;
        return -1;
    }
    // The field a column of the file is mapped to, as its cell shows it.
    QString champDe(const QString& colonne) const
    {
        const int rangee = rangeeDe(colonne);
        return rangee < 0 ? QStringLiteral("<absent>") : vueMapping()->model()->index(rangee, 1).data().toString();
    }
    // The field's list of the mapping table, while open.
    QComboBox* listeChamp() const
    {
        QTableView* vue = vueMapping();
        return vue ? vue->findChild<QComboBox*>(QLatin1String(DialogImport::nomChoixMapping)) : nullptr;
    }
    // Clicks the column's field cell, then the entry in the list that opens, as a user does.
    void choisir(const QString& colonne, const QString& texte)
    {
        QTableView* vue = vueMapping();
        ASSERT_NE(vue, nullptr);
        const int rangee = rangeeDe(colonne);
        ASSERT_GE(rangee, 0) << colonne.toStdString();
        const QModelIndex champ = vue->model()->index(rangee, 1);
        vue->scrollTo(champ);
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(champ).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return listeChamp() && listeChamp()->view()->isVisible(); }, 2000));
        QComboBox* liste = listeChamp();
        const int indice = liste->findText(texte);
        ASSERT_GE(indice, 0) << texte.toStdString();
        QAbstractItemView* entrees = liste->view();
        const QModelIndex index = entrees->model()->index(indice, liste->modelColumn());
        entrees->scrollTo(index);
        QApplication::processEvents();
        QTest::mouseClick(entrees->viewport(), Qt::LeftButton, {}, entrees->visualRect(index).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !listeChamp(); }, 2000));
    }

    QPushButton* bouton(const char* nom) const { return dialogue->findChild<QPushButton*>(QLatin1String(nom)); }
    QPushButton* principal() const { return bouton(DialogImport::nomBoutonPrincipal); }
    QString texte(const char* nom) const
    {
        auto* libelle = dialogue->findChild<QLabel*>(QLatin1String(nom));
        return libelle ? libelle->text() : QStringLiteral("<absent>");
    }
    QString snackBar() const
    {
        QWidget* snack = HoteSnackBars::pour(dialogue)->snackBarAffichee();
        return snack ? snack->findChild<QLabel*>(QStringLiteral("texteSnackBar"))->text() : QString();
    }
    GrilleDonnees* grille(const char* nom) const { return dialogue->findChild<GrilleDonnees*>(QLatin1String(nom)); }

    // A CSV of brands: a header line and these rows.
    static QByteArray csv(const QStringList& lignes)
    {
        return lignes.join(QLatin1Char('\n')).toUtf8() + '\n';
    }

    QTemporaryDir dossier;
    std::shared_ptr<SelecteurFichiersImport> selecteur;
    ContratDialogImport contrat;
    QPointer<PageImportEssai> page;
    QPointer<DialogImport> dialogue;
    QList<std::pair<DonneesImportLigne, bool>> recues;
    QList<ResultatImportLigne> reponses;
    std::chrono::milliseconds dureeImport{0};
    QList<qint64> verifies;
    QSet<qint64> existants;
    bool existenceEchoue = false;
    int terminaisons = 0;
};

} // namespace tests
