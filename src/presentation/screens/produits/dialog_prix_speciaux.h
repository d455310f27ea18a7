#pragma once
// The specific prices of one product (combination 0) or of one of its combinations: the list,
// a form that adds one, and deletion. Both go to the shop at once through the specific-price
// service; nothing passes through the journal. The opener redraws its "%" markers once the
// dialog is closed.
//
//     const ParametresPrixSpeciaux parametres{.idProduit = 12, .idDeclinaison = 0, .sousTitre = nom};
//     co_await DialogPrixSpeciaux::afficher(this, parametres);
#include "entites/prix_special.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceDebug;
class ServicePrixSpeciaux;
class WidgetEtatVide;

struct ParametresPrixSpeciaux {
    qint64 idProduit = 0;
    // 0: the prices of the product itself.
    qint64 idDeclinaison = 0;
    QString sousTitre;
};

class DialogPrixSpeciaux : public DialogFermetureUnique {
    Q_OBJECT
public:
    DialogPrixSpeciaux(ParametresPrixSpeciaux parametres, QWidget* parent = nullptr);

    // Opens the dialog (open(), not exec()) and returns once it is closed.
    static QCoro::Task<> afficher(QWidget* parent, ParametresPrixSpeciaux parametres);

    const QList<PrixSpecial>& prix() const { return _prix; }
    bool enChargement() const { return _chargement; }

    static constexpr const char* nomBoutonAjouter = "boutonAjouterPrixSpecial";
    static constexpr const char* nomBoutonFermer = "boutonFermerPrixSpeciaux";
    static constexpr const char* nomCarte = "cartePrixSpecial";
    static constexpr const char* nomBoutonSupprimer = "boutonSupprimerPrixSpecial";
    static constexpr const char* nomAucun = "aucunPrixSpecial";
    static constexpr const char* nomErreur = "erreurPrixSpeciaux";

private:
    static QCoro::Task<> _chargerPrixSpeciaux(QPointer<DialogPrixSpeciaux> dialogue);
    static QCoro::Task<> _ajouterPrixSpecial(QPointer<DialogPrixSpeciaux> dialogue);
    static QCoro::Task<> _supprimerPrixSpecial(QPointer<DialogPrixSpeciaux> dialogue, PrixSpecial prix);
    void _afficherListe();
    // The error panel: what could not be done, the short reason, a retry.
    void _afficherErreur(const QString& raison);
    QWidget* _construireCartePrixSpecial(const PrixSpecial& prix);

    ParametresPrixSpeciaux _parametres;
    std::shared_ptr<ServicePrixSpeciaux> _service;
    std::shared_ptr<ServiceDebug> _debug;
    QList<PrixSpecial> _prix;
    bool _chargement = true;
    QStackedWidget* _contenu;
    QPointer<WidgetEtatVide> _erreur;
    QWidget* _pageListe;
    QVBoxLayout* _colonneCartes;
};

// The form of one new specific price; closes with the price, or with nothing.
class DialogFormulairePrixSpecial : public DialogFermetureUnique {
    Q_OBJECT
public:
    DialogFormulairePrixSpecial(qint64 idProduit, qint64 idDeclinaison, qint64 idShop, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<PrixSpecial>> demander(QWidget* parent, qint64 idProduit, qint64 idDeclinaison,
                                                            qint64 idShop);

    void done(int resultat) override;

    const std::optional<PrixSpecial>& resultat() const { return _resultat; }
    QDateTime dateDebut() const { return _debut; }
    QDateTime dateFin() const { return _fin; }

    // The field's error, empty when it passes.
    static QString validerReduction(const QString& texte, bool pourcentage);
    static QString validerQuantite(const QString& texte);

    static constexpr const char* nomType = "typeReduction";
    static constexpr const char* nomReduction = "champReduction";
    static constexpr const char* nomQuantite = "champQuantiteMinimale";
    static constexpr const char* nomDebut = "boutonDateDebut";
    static constexpr const char* nomFin = "boutonDateFin";
    static constexpr const char* nomErreurReduction = "erreurReduction";
    static constexpr const char* nomErreurQuantite = "erreurQuantite";
    static constexpr const char* nomBoutonAjouter = "boutonAjouterFormulaire";
    static constexpr const char* nomBoutonAnnuler = "boutonAnnulerFormulaire";

private:
    static QCoro::Task<> _choisirDate(QPointer<DialogFormulairePrixSpecial> formulaire, bool debut);
    void _valider();
    void _actualiser();

    qint64 _idProduit;
    qint64 _idDeclinaison;
    qint64 _idShop;
    QDateTime _debut;
    QDateTime _fin;
    std::optional<PrixSpecial> _resultat;
    bool _choixDateOuvert = false;
    QComboBox* _type;
    QLabel* _libelleReduction;
    QLineEdit* _reduction;
    QLabel* _erreurReduction;
    QLineEdit* _quantite;
    QLabel* _erreurQuantite;
    QPushButton* _boutonDebut;
    QPushButton* _boutonFin;
};
