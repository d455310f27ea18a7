#pragma once
// The confirmation of a category's deletion: its name, and when it has descendants an orange
// panel counting them, naming the first five ("• name (ID: id)") and the number left out.
// "commun.annuler", Escape or closing the window answer no; the red button answers yes.
//
//     const bool oui = co_await DialogSuppressionCategorie::demander(page, nom, descendants);
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

class QWidget;

class DialogSuppressionCategorie {
public:
    DialogSuppressionCategorie() = delete;

    static constexpr int nombreDescendantsNommes = 5;
    static constexpr const char* nomBoutonSupprimer = "boutonSupprimerCategorie";
    static constexpr const char* nomBoutonAnnuler = "boutonAnnulerSuppressionCategorie";
    static constexpr const char* nomPanneauDescendants = "panneauDescendantsCategorie";

    // `descendants`: name and id of each, in the order they are to be listed.
    static QCoro::Task<bool> demander(QWidget* parent, QString nom, QList<QPair<QString, qint64>> descendants);
};
