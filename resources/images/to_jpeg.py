"""to_jpeg.py IMAGE: re-encodes a rendered image as JPEG, in place."""

import sys

from PIL import Image

path = sys.argv[1]
Image.open(path).convert("RGB").save(path, "JPEG", quality=96, subsampling=0)
