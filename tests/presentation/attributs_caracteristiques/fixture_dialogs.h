#pragma once
// The attribute and feature dialogs over the root view, against the real configuration and
// method managers, the local store and the shop double (three shops, three languages: fr, en,
// es). Each dialog is driven by clicks and keys; its results are gathered as the page would
// get them.
#include "plateforme/traductions.h"
#include "presentation/selecteurs/fixture_selecteurs.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/dialogs/dialog_entite_langues.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tests {

class DialogsEntitesTest : public SelecteursTest {
protected:
    void SetUp() override
    {
        SelecteursTest::SetUp();
        remplirCache();
        dureeSnackBars = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(150));
    }

    void TearDown() override
    {
        delete dialogue;
        racine.reset();
        QApplication::processEvents();
        HoteSnackBars::definirDureeParDefaut(dureeSnackBars);
        SelecteursTest::TearDown();
    }

    // The result and cancel callbacks the pages give.
    std::function<void(QVariantMap)> surValidation()
    {
        return [this](QVariantMap r) {
            if (refuser)
                throw std::runtime_error("refus de la page");
            resultats.append(r);
        };
    }
    std::function<void()> surAnnulation()
    {
        return [this] { ++annulations; };
    }

    // Shows the dialog over a fresh root view and waits until it shows a language (unless
    // none is awaited).
    template <typename Dialogue, typename Parametres>
    Dialogue* ouvrirDialogue(Parametres parametres, bool attendreLangue = true)
    {
        delete dialogue;
        racine.reset();
        ouvrir({});
        auto* d = new Dialogue(std::move(parametres), racine.get());
        QObject::connect(d, &QDialog::finished, [this](int) { ++fermetures; });
        d->open();
        dialogue = d;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        if (attendreLangue)
            EXPECT_TRUE(attendreQue([d] { return d->langueActive().has_value(); }, 10000));
        patienter(std::chrono::milliseconds(30));
        return d;
    }

    // Types into the shown language's field of the block, replacing its text.
    void saisir(ChampParLangue* champ, const QString& texte)
    {
        QLineEdit* actif = champ->actif();
        ASSERT_NE(actif, nullptr);
        actif->setFocus();
        actif->selectAll();
        QTest::keyClick(actif, Qt::Key_Delete);
        if (!texte.isEmpty())
            QTest::keyClicks(actif, texte);
    }
    void saisirPosition(const QString& texte)
    {
        QLineEdit* position = dialogue->champPosition();
        position->setFocus();
        position->selectAll();
        QTest::keyClick(position, Qt::Key_Delete);
        if (!texte.isEmpty())
            QTest::keyClicks(position, texte);
    }
    void valider() { QTest::mouseClick(dialogue->findChild<QPushButton*>("validerDialog"), Qt::LeftButton); }
    // Picks the language of that row in the language selector's menu.
    void choisirLangue(int rang)
    {
        choisirALaSouris(dialogue->selecteurLangues()->face(), rang);
        ASSERT_TRUE(attendreQue([&] { return dialogue->langueActive()->idLangue == rang + 1; }));
        patienter(std::chrono::milliseconds(20));
    }
    QString snackBar() const
    {
        QWidget* snack = HoteSnackBars::pour(dialogue)->snackBarAffichee();
        return snack ? snack->findChild<QLabel*>("texteSnackBar")->text().replace(u'\n', u' ') : QString();
    }
    QString erreurPosition() const
    {
        const auto* erreur = dialogue->findChild<QLabel*>("champPositionErreur");
        return erreur->isHidden() ? QString() : erreur->text();
    }

    QPointer<DialogEntiteLangues> dialogue;
    QList<QVariantMap> resultats;
    int annulations = 0;
    int fermetures = 0;
    bool refuser = false;
    std::chrono::milliseconds dureeSnackBars{};
};

} // namespace tests
