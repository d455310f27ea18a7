#pragma once
// The debug window: the log's messages as cards (oldest at the top, kept scrolled to the
// newest), the verbose switch, copy, clear, the bug report and the attributions of the
// open-source components in use. It keeps no state of its own: it redraws from the log.
#include "services/utils/service_debug.h"

#include <QAbstractListModel>
#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QListView;
class QStackedWidget;

// The messages the window lists: all of them in verbose mode, otherwise the important ones.
class ModeleMessagesDebug : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void definir(const QList<MessageDebug>& messages, bool verbose);
    const MessageDebug& message(int ligne) const { return _visibles.at(ligne); }

    int rowCount(const QModelIndex& parent = {}) const override;
    // The message text (display role); the card is drawn by the window's delegate.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<MessageDebug> _visibles;
};

class FenetreDebugDialog : public QDialog {
    Q_OBJECT
public:
    explicit FenetreDebugDialog(std::shared_ptr<ServiceDebug> serviceDebug, QWidget* parent = nullptr);

    ModeleMessagesDebug* modele() const { return _modele; }

    // The components named in the attributions, in order: (name, licence).
    static QList<QPair<QString, QString>> composantsOpenSource();

private:
    void _rafraichir();
    void _copier();
    void _vider();
    void _ouvrirSignalement();
    void _afficherAttributions();

    std::shared_ptr<ServiceDebug> _serviceDebug;
    ModeleMessagesDebug* _modele;
    QListView* _liste;
    QLabel* _vide;
    QStackedWidget* _pile;
    QCheckBox* _caseVerbose;
    QLabel* _libelleVerbose;
};
