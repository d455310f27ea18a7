#pragma once
// The per-language texts of an entity editor. Each text has one field on screen, showing the
// active language's text with its label (ending with the language's ISO code) and its
// character counter, and behind it one kept field per language, which holds the texts of the
// languages not shown. Changing the language keeps what was typed and shows the new one's.
//
//     _textes = new TextesEditeurParLangue(this);
//     colonne->addWidget(_textes->ajouter({.cle = "meta_titre", .nom = "metaTitreMarque", …}));
//     _textes->creer(idLangue);             // for every shop language, once
//     _textes->afficher(langue);            // at each choice of the language selector
//     const QString titre = _textes->texte("meta_titre", idLangue);
#include "entites/langue.h"
#include "presentation/widgets/helper_dialog.h"

#include <QList>
#include <QObject>
#include <optional>

class QLabel;
class QWidget;

class TextesEditeurParLangue : public QObject {
    Q_OBJECT
public:
    struct Definition {
        // The text's key in the editor's result.
        QString cle;
        // The object name of the field on screen; its counter is "<nom>Compteur".
        QString nom;
        QString cleLibelle;
        QString indice;
        std::optional<int> longueurMax{};
        // 0: one line; otherwise a multi-line field of this height.
        int hauteur = 0;
    };

    explicit TextesEditeurParLangue(QObject* parent = nullptr);
    ~TextesEditeurParLangue() override;

    // The block of one text (label, field, counter), to place in the editor's layout.
    QWidget* ajouter(const Definition& definition);
    // The kept fields of a language, made once; false when it had them already.
    bool creer(qint64 idLangue);
    bool contient(qint64 idLangue) const;
    void ecrire(const QString& cle, qint64 idLangue, const QString& texte);
    // As typed; empty for a language without fields.
    QString texte(const QString& cle, qint64 idLangue) const;
    // Keeps the shown language's texts, makes the language's fields when missing and shows them.
    void afficher(const Langue& langue);
    // The languages that have fields, in the order they got them.
    const QList<qint64>& ordre() const { return _ordre; }
    const std::optional<qint64>& idActif() const { return _idActif; }
    QWidget* champ(const QString& cle) const;

private:
    struct Texte {
        Definition definition;
        QWidget* champ = nullptr;
        QLabel* libelle = nullptr;
        HelperDialog::ControleursLangue gardes;
    };
    static QString _lireAffiche(const Texte& t);
    static void _ecrireAffiche(const Texte& t, const QString& texte);
    Texte* _trouver(const QString& cle);
    const Texte* _trouver(const QString& cle) const;

    QList<Texte> _textes;
    QList<qint64> _ordre;
    std::optional<qint64> _idActif;
    std::optional<Langue> _langue;
};
