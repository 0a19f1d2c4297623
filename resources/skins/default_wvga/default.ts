<info [480,800] name="Vocel" author="Vocel" comments="Default skin for 480 x 800 screens"/>
<panel [0,0,480,800] name="Back" file="back.png" src=[0,0,480,800]>
  <text [20,16,440,32] name="Title" font="Sans" size=24 weight=700 color=[232,240,248] scrolling/>
  <text [20,16,440,32] name="Info" font="Sans" size=24 color=[244,190,80] center/>
  <time [112,52,256,52] name="Time" digits=[224,192,128,96,32,0] ticks=[160,64]>
    <sprite file="parts.png" src=[0,0,384,52] alpha="digits_a.png"/>
  </time>
  <level [20,116,440,12] name="VolLevel" file="parts.png" src=[0,628,440,12]/>
  <slider [16,136,448,36] name="Track">
    <level [13,13,422,10] name="RecL" file="parts.png" src=[13,521]/>
    <level [13,13,422,10] name="PlayL" file="parts.png" src=[13,557]/>
    <sprite name="BM" file="parts.png" src=[0,724,6,36] alpha="mark_a.png"/>
    <sprite file="parts.png" src=[0,640,27,36] alpha="thumb_a.png"/>
  </slider>
  <button [8,188,88,72] name="Prev" file="parts.png" src=[0,52,616,72] alpha="button_m.png"/>
  <button [102,188,88,72] name="Rec" file="parts.png" src=[0,124,616,72] alpha="button_m.png"/>
  <button [196,188,88,72] name="Play" file="parts.png" src=[0,196,616,72] alpha="button_m.png"/>
  <button [290,188,88,72] name="Stop" file="parts.png" src=[0,268,616,72] alpha="button_m.png"/>
  <button [384,188,88,72] name="Next" file="parts.png" src=[0,340,616,72] alpha="button_m.png"/>
  <button [8,268,64,48] name="VolDown" file="parts.png" src=[0,412,448,48] alpha="small_m.png"/>
  <slider [80,268,320,48] name="Volume">
    <level [18,18,284,12] name="VolL" file="parts.png" src=[18,598]/>
    <sprite file="parts.png" src=[0,676,37,48] alpha="volthumb_a.png"/>
  </slider>
  <button [408,268,64,48] name="VolUp" file="parts.png" src=[0,460,448,48] alpha="small_m.png"/>
  <filedir [8,324,472,356] name="FileDir"/>
  <filelist [8,356,472,740] name="FileList" style="LVS_EX_FULLROWSELECT LVS_EX_ENABLEQUICKNAV"/>
</panel>
