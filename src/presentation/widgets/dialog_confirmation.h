#pragma once
// The one yes/no question of every screen: a modal dialog with a title, an optional text, a
// refusing button and a confirming one. Only the confirming button answers yes; the refusing
// one, Escape, closing the window or the parent going away all answer no.
//
//     const DemandeConfirmation demande{.titre = …, .libelleRefus = traduire("commun.annuler"),
//                                       .libelleConfirmation = …, .couleurConfirmation = rouge};
//     if (co_await DialogConfirmation::demander(this, demande))
//   (the request is named first: GCC 12 destroys a braced temporary inside co_await twice)
#include "presentation/widgets/pictogrammes.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

struct DemandeConfirmation {
    QString titre{};
    std::optional<QString> texte{};
    QString libelleRefus{};
    QString libelleConfirmation{};
    std::optional<QColor> couleurConfirmation{};
    // Beside the title, in the title's colour.
    std::optional<Pictogramme> pictogrammeTitre{};
    std::optional<QColor> couleurTitre{};
    // A line in bold under the text: the name of what the question is about.
    std::optional<QString> ligneGras{};
};

class DialogConfirmation {
public:
    DialogConfirmation() = delete;

    // Opens the dialog over `parent` (open(), not exec()) and answers once it is closed.
    static QCoro::Task<bool> demander(QWidget* parent, DemandeConfirmation demande);
    // The object names of the two buttons, for the keyboard and the tests.
    static constexpr const char* nomBoutonConfirmer = "boutonConfirmer";
    static constexpr const char* nomBoutonRefuser = "boutonRefuser";
};
