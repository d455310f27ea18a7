#pragma once
// The attribute and feature selection dialogs over a shown window, on the real state holders,
// services, local store and shop double (groups "Taille" and "Couleur", feature "Matière").
// Drop-downs are driven as a user does: opened with Space, an entry clicked.
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "services/attributs/fixture_attributs.h"
#include "services/core/gestionnaire_configuration.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tests {

class SelectionValeursTest : public AttributsTest {
protected:
    void SetUp() override
    {
        AttributsTest::SetUp();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        connecter(MethodeOperation::api);
        attendre(env.configuration->forcerRechargementBoutiques());
        blocAttributs = std::make_shared<AttributsBloc>(attributs);
        blocCaracteristiques = std::make_shared<CaracteristiquesBloc>(caracteristiques);
        fenetre = new QWidget;
        fenetre->resize(900, 800);
        fenetre->show();
        QApplication::setActiveWindow(fenetre);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fenetre));
    }

    void TearDown() override
    {
        delete fenetre;
        patienter(std::chrono::milliseconds(30));
        blocAttributs.reset();
        blocCaracteristiques.reset();
        AttributsTest::TearDown();
    }

    // Opens the dialog's drop-down with Space and clicks the entry showing `texte`.
    static void choisir(QComboBox* liste, const QString& texte)
    {
        ASSERT_NE(liste, nullptr);
        const int indice = liste->findText(texte);
        ASSERT_GE(indice, 0) << texte.toStdString();
        QAbstractItemView* vue = liste->view();
        if (!vue->isVisible()) {
            liste->setFocus();
            QTest::keyClick(liste, Qt::Key_Space);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return vue->isVisible(); }, 2000));
        const QModelIndex index = vue->model()->index(indice, liste->modelColumn());
        vue->scrollTo(index);
        QApplication::processEvents();
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(index).center());
        QApplication::processEvents();
    }

    static QStringList textes(const QComboBox* liste)
    {
        QStringList t;
        for (int i = 0; liste && i < liste->count(); ++i)
            t.append(liste->itemText(i));
        return t;
    }

    static void cliquer(QAbstractButton* bouton)
    {
        ASSERT_NE(bouton, nullptr);
        QTest::mouseClick(bouton, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::shared_ptr<AttributsBloc> blocAttributs;
    std::shared_ptr<CaracteristiquesBloc> blocCaracteristiques;
    QPointer<QWidget> fenetre;
};

} // namespace tests
