#pragma once
// A thumbnail of an entity's image, found lazily: a light grey box (grey border, rounded
// corners) showing the picture once its file is found, a 20 px spinner meanwhile, the
// placeholder pictogram when the entity has no image, and a broken image when the file has gone
// or cannot be decoded. Pictograms are (width + height) / 4 px. The loading is a
// ChargeurImageLazy; the parent rebinds the view with definirEntite when its row changes.
//
//     auto* vue = new WidgetImageLazy(marque, logosMarques, {.taille = QSize(40, 40)});
//     vue->definirEntite(autreMarque, logosMarques);
#include "presentation/widgets/images/chargeur_image_lazy.h"

#include <QSize>
#include <QWidget>
#include <functional>

class IndicateurRotatif;

enum class AjustementImage { couvrir, contenir };

struct OptionsImageLazy {
    QSize taille{40, 40};
    AjustementImage ajustement = AjustementImage::couvrir;
    // Replaces the configuration's placeholder.
    std::optional<Pictogramme> pictogramme;
    // Set: a pointing hand, and a click runs it.
    std::function<void()> surClic;
    int rayon = 8;
};

class WidgetImageLazy : public QWidget {
    Q_OBJECT
public:
    template <typename T>
    WidgetImageLazy(const T& entite, const ConfigurationImageLazy<T>& configuration, OptionsImageLazy options,
                    QWidget* parent = nullptr)
        : WidgetImageLazy(*configuration.compteur, options.pictogramme.value_or(configuration.pictogramme),
                          std::move(options), parent)
    {
        _chargeur->lier(lierImageLazy(entite, configuration));
    }

    template <typename T>
    void definirEntite(const T& entite, const ConfigurationImageLazy<T>& configuration)
    {
        _chargeur->lier(lierImageLazy(entite, configuration));
    }

    const ChargeurImageLazy& chargeur() const { return *_chargeur; }
    // What is drawn now, the picture decoded (a file that cannot be is a broken image).
    ChargeurImageLazy::Contenu contenuAffiche() const;
    int taillePictogramme() const;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;

private:
    WidgetImageLazy(CompteurRechargementImages& compteur, Pictogramme substitut, OptionsImageLazy options,
                    QWidget* parent);
    // The decoded picture of the current file, through QPixmapCache; null when undecodable.
    QPixmap _image() const;
    void _suivreEtat();

    OptionsImageLazy _options;
    Pictogramme _substitut;
    ChargeurImageLazy* _chargeur;
    IndicateurRotatif* _indicateur;
};
