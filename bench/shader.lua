-- Benchmark: the body of the picture benchmark's checker shader as a
-- function, called once a pixel of a 640 x 480 picture (vectors as three
-- numbers; the sum is printed with the same format as KEPL's).
local function checker(lx, ly, lz, nx, ny, nz, dx, dy, dz, ir, ig, ib, ar, ag, ab, lights)
  local size = 2
  local dark_r, dark_g, dark_b = 0.12, 0.12, 0.12
  local light_r, light_g, light_b = 0.6, 0.6, 0.6
  local px, py = lx / size + 1000, ly / size + 1000
  local squares = math.floor(px) + math.floor(py)
  local odd = squares % 2
  local lr, lg, lb = ar, ag, ab
  for _ = 1, lights do
    local f = math.max(0, nx * dx + ny * dy + nz * dz)
    lr, lg, lb = lr + ir * f, lg + ig * f, lb + ib * f
  end
  return (dark_r + (light_r - dark_r) * odd) * lr, (dark_g + (light_g - dark_g) * odd) * lg,
         (dark_b + (light_b - dark_b) * odd) * lb
end

local sum = 0.0
for y = 0, 479 do
  for x = 0, 639 do
    local r = checker(x * 0.1, y * 0.1, -1, 0, 0, 1, 0.4, -0.4, 0.8, 1, 1, 1, 0.2, 0.2, 0.2, 1)
    sum = sum + r
  end
end
print(string.format("%4.4f", sum))
