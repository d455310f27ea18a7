#pragma once
// The form field that picks categories in the category tree dialog: one category (single
// mode) or several with a default one (multiple mode). The box shows the choice: the name of
// the default (else the first) category, " (+N)" for the others, "ID: <id>" while the name is
// not known, or the placeholder. A click, Space or Enter opens the dialog; a validated dialog
// changes the field and reaches the callback.
//
//     ParametresSelecteurCategorie p{.bloc = bloc, .idsSelectionnees = ids, .idCategorieDefaut = defaut,
//                                    .onChangedMultiple = [this](QList<qint64> ids, qint64 defaut) { … },
//                                    .multiple = true};
//     auto* champ = new SelecteurCategorie(std::move(p));
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CategorieBloc;
class QLabel;
class QPushButton;

struct ParametresSelecteurCategorie {
    std::shared_ptr<CategorieBloc> bloc;
    // Single mode: the chosen id.
    std::optional<qint64> categorieSelectionnee{};
    // Multiple mode: the chosen ids, in the order chosen, and the default one.
    std::optional<QList<qint64>> idsSelectionnees{};
    std::optional<qint64> idCategorieDefaut{};
    // Single mode: the chosen id, none for 0.
    std::function<void(std::optional<qint64>)> onChanged{};
    // Multiple mode: the chosen ids and the default one.
    std::function<void(QList<qint64>, qint64)> onChangedMultiple{};
    // Not offered, with their subtrees.
    std::optional<QList<qint64>> idsExclus{};
    // The box's width; the available width when none.
    std::optional<int> largeur{};
    std::optional<QString> label{};
    // The translation key of the text shown while nothing is chosen, read again at a language change.
    std::optional<QString> clePlaceholder{};
    // " *" after the label.
    bool requis = false;
    bool multiple = false;
};

class SelecteurCategorie : public QWidget {
    Q_OBJECT
public:
    explicit SelecteurCategorie(ParametresSelecteurCategorie parametres, QWidget* parent = nullptr);

    // The tree dialog in multiple mode without a field, over `contexte`: {"ids", "defaut"}, or
    // nothing when it was closed without validating.
    static QCoro::Task<std::optional<QVariantMap>> ouvrirDialogMultiple(QWidget* contexte,
                                                                        std::shared_ptr<CategorieBloc> bloc,
                                                                        QList<qint64> idsSelectionnees,
                                                                        std::optional<qint64> idCategorieDefaut);

    // The text the box shows.
    QString texteSelection() const { return _texteComplet; }
    QPushButton* boite() const { return _boite; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    QString _construireTexteSelection() const;
    QString _obtenirNomCategorie(qint64 id) const;
    QCoro::Task<> _ouvrirDialogSelection();
    void _redessiner();
    // The text cut with an ellipsis to the room it has.
    void _couper();

    ParametresSelecteurCategorie _parametres;
    QString _texteComplet;
    bool _placeholder = false;
    QLabel* _libelle;
    QPushButton* _boite;
    QLabel* _texte;
};
