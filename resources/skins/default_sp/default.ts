<info [176,220] name="Vocel" author="Vocel" comments="Default skin for 176 x 220 screens"/>
<panel [0,0,176,220] name="Back" file="back.png" src=[0,0,176,220]>
  <text [9,7,158,14] name="Title" font="Sans" size=11 weight=700 color=[232,240,248] scrolling/>
  <text [9,7,158,14] name="Info" font="Sans" size=11 color=[244,190,80] center/>
  <time [28,22,120,28] name="Time" digits=[105,90,60,45,15,0] ticks=[75,30]>
    <sprite file="parts.png" src=[0,0,180,28] alpha="digits_a.png"/>
  </time>
  <level [9,54,158,6] name="VolLevel" file="parts.png" src=[0,426,158,6]/>
  <slider [7,64,162,18] name="Track">
    <level [6,7,150,4] name="RecL" file="parts.png" src=[6,363]/>
    <level [6,7,150,4] name="PlayL" file="parts.png" src=[6,381]/>
    <sprite name="BM" file="parts.png" src=[0,484,3,18] alpha="mark_a.png"/>
    <sprite file="parts.png" src=[0,432,13,18] alpha="thumb_a.png"/>
  </slider>
  <button [4,91,31,52] name="Prev" file="parts.png" src=[0,28,217,52] alpha="button_m.png"/>
  <button [38,91,31,52] name="Rec" file="parts.png" src=[0,80,217,52] alpha="button_m.png"/>
  <button [72,91,31,52] name="Play" file="parts.png" src=[0,132,217,52] alpha="button_m.png"/>
  <button [106,91,31,52] name="Stop" file="parts.png" src=[0,184,217,52] alpha="button_m.png"/>
  <button [140,91,31,52] name="Next" file="parts.png" src=[0,236,217,52] alpha="button_m.png"/>
  <button [3,149,34,34] name="VolDown" file="parts.png" src=[0,288,238,34] alpha="small_m.png"/>
  <slider [41,149,94,34] name="Volume">
    <level [12,13,70,8] name="VolL" file="parts.png" src=[12,405]/>
    <sprite file="parts.png" src=[0,450,25,34] alpha="volthumb_a.png"/>
  </slider>
  <button [139,149,34,34] name="VolUp" file="parts.png" src=[0,322,238,34] alpha="small_m.png"/>
</panel>
<frame name="Files">
  <panel [0,0,176,220] name="FilesBack" file="back.png" src=[0,0,176,220]>
    <filedir [0,0,176,18] name="FileDir"/>
    <filelist [0,18,176,220] name="FileList" style="LVS_EX_FULLROWSELECT LVS_EX_ENABLEQUICKNAV"/>
  </panel>
</frame>
