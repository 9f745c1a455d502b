/*
 * Draws grey test images for the alignment tests. A fixed part sprite and its coverage mask are
 * drawn once, then warped and alpha-blended into an image at any centre and angle. Part scenes,
 * noise and brightness changes build on that, and texturedScene makes random clutter. The hard
 * scenes clone one cached background per size and home and change only a window around home in
 * each frame.
 */
#include "syntheticscene.h"

#include <opencv2/imgproc.hpp>

namespace syntheticscene {

namespace {

// The part in its own pose on a sprite with the part centre at the sprite centre; the
// second image is its coverage (255 inside).
void sprite(cv::Mat &part, cv::Mat &cover)
{
    const int S = 400;
    // The sprite is 400 x 400 with its centre at (200, 200), and every shape is an offset from
    // that centre. No plate corner lies farther than 200 from the centre, so the plate stays
    // inside the sprite at any angle.
    part = cv::Mat(S, S, CV_8UC1, cv::Scalar(0));
    cover = cv::Mat(S, S, CV_8UC1, cv::Scalar(0));
    const cv::Point c(S / 2, S / 2);
    auto at = [&](int x, int y) { return c + cv::Point(x, y); };
    // Plate: an irregular outline.
    std::vector<cv::Point> plate = {at(-130, -100), at(60, -120), at(130, -60), at(120, 90),
                                    at(20, 120),    at(-90, 110), at(-130, 30)};
    cv::fillPoly(part, std::vector<std::vector<cv::Point>>{plate}, cv::Scalar(200), cv::LINE_AA);
    // The coverage is 255 inside the plate and intermediate along the anti-aliased edge, and
    // blend() uses it as alpha. Holes and lettering drawn afterwards change only the part image,
    // so they stay opaque part pixels.
    cv::fillPoly(cover, std::vector<std::vector<cv::Point>>{plate}, cv::Scalar(255), cv::LINE_AA);
    // Holes of different sizes.
    cv::circle(part, at(-70, -45), 28, cv::Scalar(60), cv::FILLED, cv::LINE_AA);
    cv::circle(part, at(65, -55), 16, cv::Scalar(60), cv::FILLED, cv::LINE_AA);
    cv::circle(part, at(80, 55), 22, cv::Scalar(110), cv::FILLED, cv::LINE_AA);
    cv::circle(part, at(80, 55), 9, cv::Scalar(40), cv::FILLED, cv::LINE_AA);
    // A slot and two ribs.
    cv::rectangle(part, at(-100, 40), at(-20, 62), cv::Scalar(130), cv::FILLED, cv::LINE_AA);
    cv::line(part, at(-10, -100), at(-10, 20), cv::Scalar(245), 6, cv::LINE_AA);
    cv::line(part, at(-10, 20), at(50, 20), cv::Scalar(245), 6, cv::LINE_AA);
    // A triangle boss and lettering.
    std::vector<cv::Point> tri = {at(20, 50), at(50, 100), at(-10, 95)};
    cv::fillPoly(part, std::vector<std::vector<cv::Point>>{tri}, cv::Scalar(150), cv::LINE_AA);
    cv::putText(part, "M7", at(10, -15), cv::FONT_HERSHEY_SIMPLEX, 1.4, cv::Scalar(80), 4, cv::LINE_AA);
}

// The sprite with a fixed texture on the plate.
void texturedSprite(cv::Mat &part, cv::Mat &cover)
{
    sprite(part, cover);
    // The fixed seed makes the texture identical in every run.
    cv::RNG rng(4711);
    // The marks are drawn on a copy and copied back only where coverage exceeds 250, so a mark
    // reaching past the plate or onto its soft edge is cut off.
    cv::Mat marks = part.clone();
    for (int i = 0; i < 220; ++i) {
        const cv::Point p(rng.uniform(60, 340), rng.uniform(70, 330));
        // uniform(0, 2) yields 0 or 1 because the upper bound is excluded. Each mark is therefore
        // either dark (0..109) or bright (240..255).
        const cv::Scalar g(rng.uniform(0, 2) ? rng.uniform(0, 110) : rng.uniform(240, 256));
        switch (rng.uniform(0, 3)) {
        case 0:
            cv::circle(marks, p, rng.uniform(2, 6), g, cv::FILLED, cv::LINE_AA);
            break;
        case 1:
            cv::line(marks, p, p + cv::Point(rng.uniform(-14, 14), rng.uniform(-14, 14)), g, 2, cv::LINE_AA);
            break;
        default: {
            const char letter[2] = {char('A' + rng.uniform(0, 26)), 0};
            cv::putText(marks, letter, p, cv::FONT_HERSHEY_PLAIN, 0.9, g, 1, cv::LINE_AA);
        }
        }
    }
    marks.copyTo(part, cover > 250);
}

void blend(cv::Mat &image, const cv::Mat &part, const cv::Mat &cover, cv::Point2d centre, double angle)
{
    // getRotationMatrix2D turns the other way round; the sprite centre goes to `centre`.
    const cv::Point2f sc(part.cols / 2.f, part.rows / 2.f);
    cv::Mat m = cv::getRotationMatrix2D(sc, -angle, 1.0);
    // Adding centre - sc to the translation moves the sprite centre onto centre. For sc (200, 200)
    // and centre (640, 480), the shift grows by (440, 280).
    m.at<double>(0, 2) += centre.x - sc.x;
    m.at<double>(1, 2) += centre.y - sc.y;
    cv::Mat p, a;
    // Both warps fill with 0 outside the sprite, so the coverage is 0 there and the image keeps
    // its own pixels.
    cv::warpAffine(part, p, m, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    cv::warpAffine(cover, a, m, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    cv::Mat img16, p16, a16;
    image.convertTo(img16, CV_32F);
    p.convertTo(p16, CV_32F);
    a.convertTo(a16, CV_32F, 1.0 / 255.0);
    // Per pixel, out = image · (1 − a) + part · a, with a = coverage / 255. Coverage 255 gives the
    // part pixel, 0 leaves the image as it was, and an edge value near 128 gives about half of
    // each.
    cv::Mat out = img16.mul(1.0 - a16) + p16.mul(a16);
    // The conversion back to 8 bits has the same size and type, so it writes into the existing
    // buffer. A view into a larger image, as hardFrame passes, is therefore updated in place.
    out.convertTo(image, CV_8U);
}

} // namespace

void drawPart(cv::Mat &image, cv::Point2d centre, double angle)
{
    // The sprite is drawn on the first call and reused by later calls; drawTexturedPart keeps its
    // own copy.
    static cv::Mat part, cover;
    if (part.empty())
        sprite(part, cover);
    blend(image, part, cover, centre, angle);
}

void drawTexturedPart(cv::Mat &image, cv::Point2d centre, double angle)
{
    static cv::Mat part, cover;
    if (part.empty())
        texturedSprite(part, cover);
    blend(image, part, cover, centre, angle);
}

cv::Mat partScene(cv::Size size, cv::Point2d centre, double angle)
{
    cv::Mat img(size, CV_8UC1, cv::Scalar(backgroundLevel));
    drawPart(img, centre, angle);
    return img;
}

void addNoise(cv::Mat &image, double sigma, uint64 seed)
{
    cv::RNG rng(seed);
    cv::Mat noise(image.size(), CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, sigma);
    cv::Mat f;
    image.convertTo(f, CV_32F);
    f += noise;
    // Float to 8 bits saturates, so a pixel at 250 with +12 of noise ends at 255, not at 6.
    f.convertTo(image, CV_8U);
}

void changeBrightness(cv::Mat &image, double gain, double bias)
{
    image.convertTo(image, CV_8U, gain, bias);
}

cv::Mat texturedScene(cv::Size size, uint64 seed)
{
    cv::RNG rng(seed);
    cv::Mat img(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y)
        img.row(y).setTo(cv::Scalar(70 + 60 * y / std::max(1, size.height)));
    // One shape per 1500 pixels, so a 640 x 480 scene gets 204 shapes. Shapes may reach past the
    // edge and are clipped by the drawing calls.
    const int shapes = size.area() / 1500;
    for (int i = 0; i < shapes; ++i) {
        const cv::Point p(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Scalar g(rng.uniform(0, 256));
        switch (rng.uniform(0, 4)) {
        case 0:
            cv::circle(img, p, rng.uniform(3, 20), g, cv::FILLED, cv::LINE_AA);
            break;
        case 1:
            cv::rectangle(img, p, p + cv::Point(rng.uniform(4, 40), rng.uniform(4, 40)), g, cv::FILLED);
            break;
        case 2:
            cv::line(img, p, p + cv::Point(rng.uniform(-80, 80), rng.uniform(-80, 80)), g,
                     rng.uniform(1, 5), cv::LINE_AA);
            break;
        default: {
            const char letter[2] = {char('A' + rng.uniform(0, 26)), 0};
            cv::putText(img, letter, p, cv::FONT_HERSHEY_SIMPLEX, rng.uniform(0.5, 1.5), g, 2, cv::LINE_AA);
        }
        }
    }
    return img;
}

namespace {

// The fixed background of a hard scene (drawn once per size and home).
const cv::Mat &hardBackground(HardScene kind, cv::Size size, cv::Point home)
{
    static cv::Mat clutter, mould;
    static cv::Size made;
    static cv::Point madeHome;
    // One pair of backgrounds is cached for the last size and home, and a call with another size
    // or home redraws both. The returned reference points into that cache, so callers clone it
    // before drawing.
    if (made != size || madeHome != home) {
        clutter = texturedScene(size, 21);
        mould = clutter.clone();
        // The floor is a 500 x 500 square around home clipped to the frame, flattened to
        // backgroundLevel in the mould only; Clutter keeps the texture under the part.
        const cv::Rect floor = cv::Rect(home.x - 250, home.y - 250, 500, 500) & cv::Rect(cv::Point(), size);
        mould(floor).setTo(backgroundLevel);
        made = size;
        madeHome = home;
    }
    return kind == HardScene::Clutter ? clutter : mould;
}

} // namespace

cv::Mat hardTemplate(HardScene kind, cv::Size size, cv::Point home)
{
    cv::Mat img = hardBackground(kind, size, home).clone();
    if (kind == HardScene::Clutter)
        drawTexturedPart(img, home, 0);
    else
        drawPart(img, home, 0);
    // Noise seed 1 and sigma 3 are fixed, so the template is the same on every call.
    addNoise(img, 3.0, 1);
    return img;
}

cv::Mat hardFrame(HardScene kind, cv::Size size, cv::Point home, cv::Point2d centre, double angle,
                  bool withPart, uint64 seed)
{
    cv::Mat img = hardBackground(kind, size, home).clone();
    // Only the surroundings of the home position change from frame to frame.
    const cv::Rect near = cv::Rect(home.x - 300, home.y - 300, 600, 600) & cv::Rect(cv::Point(), size);
    cv::Mat roi = img(near);
    const cv::Point2d at = centre - cv::Point2d(near.tl());
    if (withPart) {
        if (kind == HardScene::Clutter)
            drawTexturedPart(roi, at, angle);
        else
            drawPart(roi, at, angle);
    }
    if (kind == HardScene::Occluded) {
        // A quarter of the part (plate about 260 x 240 around its centre) under a flat block.
        const cv::Point c(cvRound(at.x), cvRound(at.y));
        // The block spans 135 x 120 up and to the left of the rounded part centre at grey 170. It
        // is drawn after the part, so it covers the part.
        cv::rectangle(roi, cv::Rect(c.x - 135, c.y - 125, 135, 120), cv::Scalar(170), cv::FILLED);
    }
    if (kind == HardScene::LowContrast) {
        const double mean = cv::mean(roi)[0];
        // Gain 0.8 with bias 0.2 · mean leaves a pixel at the window mean unchanged (0.8 m + 0.2 m
        // = m) and pulls every other pixel 20 % closer to it, in place in the window.
        roi.convertTo(roi, CV_8U, 0.8, 0.2 * mean);
        addNoise(roi, 8.0, seed);
    } else {
        // Noise is added in the window only, so the frame outside it equals the cached background.
        addNoise(roi, 3.0, seed);
    }
    return img;
}

const char *hardSceneName(HardScene kind)
{
    switch (kind) {
    case HardScene::Clutter: return "clutter";
    case HardScene::LowContrast: return "low contrast";
    // Any kind other than the first two is named occluded.
    default: return "occluded";
    }
}

} // namespace syntheticscene
