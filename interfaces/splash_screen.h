#pragma once
/* The agent's splash screen as the resource module "BnRes.dll" holds it: the
 * dialog template, its controls and its pictures. Plain #defines so the
 * resource script includes this header too. */

#define VD_SPLASH_DIALOG 7003

/* Controls. The title's original top left corner (L, T) anchors the layout:
 * the title moves to (L + 33, T + 28), the picture label to (L + 33, T + 74)
 * with the revealed pictures after it every 63 pixels, the status label to
 * (L + 33, T + 124) with the revealed status lines below it every 16 pixels. */
#define VD_SPLASH_TITLE 5127
#define VD_SPLASH_PICTURE_LABEL 5117
#define VD_SPLASH_STATUS_LABEL 5122
#define VD_SPLASH_PICTURE_KDR 1015
#define VD_SPLASH_PICTURE_TWL 5119
#define VD_SPLASH_PICTURE_JYN 5120
#define VD_SPLASH_PICTURE_GXE 5121
#define VD_SPLASH_TEXT_KDR 5124
#define VD_SPLASH_TEXT_TWL 5123
#define VD_SPLASH_TEXT_JYN 5125
#define VD_SPLASH_TEXT_GXE 5126

/* Background bitmaps: the whole dialog, the band behind the pictures and the
 * band behind the status lines. The splash is not shown without all three. */
#define VD_SPLASH_BACKGROUND 200
#define VD_SPLASH_PICTURE_BAND 240
#define VD_SPLASH_STATUS_BAND 220

/* Application pictures by row (KDR, TWL, JYN, GXE): absent, enabled, disabled;
 * the firewall's "Plus" edition and its customized absent picture. */
#define VD_SPLASH_ABSENT_FIRST 221
#define VD_SPLASH_ENABLED_FIRST 225
#define VD_SPLASH_DISABLED_FIRST 229
#define VD_SPLASH_PLUS_ENABLED 237
#define VD_SPLASH_PLUS_DISABLED 238
#define VD_SPLASH_PLUS_OFFERED 242
