#pragma once
// The confirmation of a category dropped on another: three options, inside the target, before
// it or after it; "commun.annuler", Escape or closing the window move nothing.
//
//     const std::optional<OptionDeplacement> choix =
//         co_await DialogDeplacementCategorie::demander(page, nomGlisse, nomCible);
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

enum class OptionDeplacement { dans, avant, apres };

class DialogDeplacementCategorie {
public:
    DialogDeplacementCategorie() = delete;

    static constexpr const char* nomOptionDans = "optionDeplacerDans";
    static constexpr const char* nomOptionAvant = "optionPlacerAvant";
    static constexpr const char* nomOptionApres = "optionPlacerApres";
    static constexpr const char* nomBoutonAnnuler = "boutonAnnulerDeplacement";

    // Opens the dialog over `parent` (open(), never exec()); the option chosen, none otherwise.
    static QCoro::Task<std::optional<OptionDeplacement>> demander(QWidget* parent, QString nomCategorie, QString nomCible);
};
