#pragma once
// The header band of an entity editor: the add or edit icon, the title with the method used as
// subtitle, the language selector, the shop selector over the editor's own list of shops, and
// the close button. It keeps the chosen shops: the editor reads them when it saves.
//
//     _enTete = new EnTeteEditeur({.titre = windowTitle(), .modification = true, .methode = m,
//                                  .onLangueChangee = [this](const Langue& l) { … }}, this);
#include "config/enumerations.h"
#include "entites/langue.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QDialog;
class SelecteurBoutiquePopup;
class SelecteurLanguesPopup;

struct OptionsEnTeteEditeur {
    QString titre;
    bool modification = false;
    MethodeOperation methode = MethodeOperation::api;
    // The language shown first.
    std::optional<Langue> langue{};
    QList<int> boutiquesIds{};
    // A new entity made through the web service keeps every shop it was given: the selector
    // refuses a removal with a warning instead of mirroring the choice into the shop selection.
    bool refuserRetraitBoutique = false;
    // The close button's object name.
    QString nomFermer;
    std::function<void(const Langue&)> onLangueChangee{};
};

class EnTeteEditeur : public QWidget {
    Q_OBJECT
public:
    // The close button rejects `dialogue`; once it is closed, no shop choice is taken any more.
    EnTeteEditeur(OptionsEnTeteEditeur options, QDialog* dialogue);

    const QList<int>& boutiquesIds() const { return _boutiquesIds; }
    SelecteurLanguesPopup* selecteurLangues() const { return _selecteurLangues; }
    SelecteurBoutiquePopup* selecteurBoutiques() const { return _selecteurBoutiques; }

private:
    void _surBoutiques(QList<int> ids);

    QPointer<QDialog> _dialogue;
    const bool _refuserRetraitBoutique;
    bool _ferme = false;
    QList<int> _boutiquesIds;
    quint64 _generationBoutiques = 0;
    SelecteurLanguesPopup* _selecteurLangues = nullptr;
    SelecteurBoutiquePopup* _selecteurBoutiques = nullptr;
};
